// The report page's script: draws the cycle chart, the map, the per-arc
// distribution, the sweep charts and the risk charts from the data that
// cohoreport put into the page. Texts from the tables are only ever set as
// textContent.
'use strict';
(function () {
  const SVG_NS = 'http://www.w3.org/2000/svg';
  // Milliseconds since the navigation began at each step, for benchmarks.
  const timings = {script: Math.round(performance.now())};
  const data = JSON.parse(document.getElementById('data').textContent);
  timings.data = Math.round(performance.now());
  // Map classes, low to high: one sequential ramp, light to dark, for
  // ordered values; arcs without a value in grey (the program's colours,
  // those of its GeoPackage styles).
  const PALETTE = data.map.palette;
  const NO_VALUE = data.map.no_value;
  const SERIES_COLOURS = {
    SPAWNER: '#9e1b1b', PRODUCTION: '#1f5f99', REDD: '#8a5a00',
    FRY: '#2a9d8f', JUVENILE: '#6a4c93', SMOLT: '#e76f51'
  };

  // ---- small helpers ------------------------------------------------------

  function el(tag, attrs, text) {
    const e = document.createElement(tag);
    for (const k in attrs || {}) e.setAttribute(k, attrs[k]);
    if (text !== undefined) e.textContent = text;
    return e;
  }
  function svg(tag, attrs, text) {
    const e = document.createElementNS(SVG_NS, tag);
    for (const k in attrs || {}) e.setAttribute(k, attrs[k]);
    if (text !== undefined) e.textContent = text;
    return e;
  }
  function formatNumber(v, decimals) {
    if (v === null || !isFinite(v)) return '–';
    if (decimals === undefined) {
      const a = Math.abs(v);
      decimals = a >= 1000 ? 0 : a >= 10 ? 1 : a >= 1 ? 2 : a === 0 ? 0 : 3;
      if (a > 0 && a < 0.001) return v.toExponential(2);
    }
    return v.toLocaleString('en-US', {minimumFractionDigits: decimals, maximumFractionDigits: decimals});
  }
  const niceTicks = ChartMath.niceTicks;
  // Tick labels, each with the decimals that show every tick exactly.
  function tickText(ticks, t) {
    return formatNumber(t, ChartMath.tickDecimals(ticks));
  }
  // Width in CSS pixels of a chart text (11 px in the page's font).
  const measure = document.createElement('canvas').getContext('2d');
  function textWidth(text, size) {
    measure.font = (size || 11) + 'px ' + getComputedStyle(document.body).fontFamily;
    return measure.measureText(text).width;
  }
  // text, or as much of it as fits width pixels with an ellipsis.
  function shorten(text, width) {
    if (textWidth(text) <= width) return text;
    let cut = text;
    while (cut.length > 1 && textWidth(cut + '…') > width) cut = cut.slice(0, -1);
    return cut + '…';
  }
  // The left margin of a chart whose y-axis has these tick labels: room for
  // the widest of them and, beside it, the axis title.
  function leftMargin(labels) {
    return Math.max(56, Math.ceil(Math.max(0, ...labels.map(t => textWidth(t)))) + 34);
  }
  // The y-axis title, turned, left of the widest tick label.
  function axisTitle(axis, title, labels, L, middle) {
    const x = Math.max(8, L - 6 - Math.max(0, ...labels.map(t => textWidth(t))) - 12);
    axis.appendChild(svg('text', {x: x, y: middle, 'text-anchor': 'middle', class: 'axis-title',
      transform: `rotate(-90 ${x} ${middle})`}, title));
  }
  function bytesOf(id) {
    const base64 = document.getElementById(id).textContent;
    if (Uint8Array.fromBase64) return Uint8Array.fromBase64(base64);
    const text = atob(base64);
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
    return bytes;
  }
  // Reads the VARINTs of page_encoding.h, up to 2^53.
  function VarintReader(bytes) {
    this.bytes = bytes;
    this.at = 0;
  }
  VarintReader.prototype.next = function () {
    const b = this.bytes;
    let p = this.at, c = b[p++], v = c & 127, mul = 128;
    while (c & 128) {
      c = b[p++];
      v += (c & 127) * mul;
      mul *= 128;
    }
    this.at = p;
    return v;
  };

  // ---- sources --------------------------------------------------------------

  for (const [label, path] of data.sources) {
    const li = el('li');
    li.appendChild(el('b', {}, label + ': '));
    li.appendChild(document.createTextNode(path));
    document.getElementById('sources').appendChild(li);
  }

  // ---- the cycle chart --------------------------------------------------------

  // SPAWNER, the run's result, has a panel of its own above the other
  // totals: beside PRODUCTION on one axis it would lie flat at the bottom.
  const cycleState = {log: false, shown: {PRODUCTION: true}};
  function drawCycleChart() {
    const box = document.getElementById('cycle-chart');
    box.textContent = '';
    box.style.position = 'relative';
    const tip = el('div', {class: 'tip', hidden: ''});
    box.appendChild(tip);
    const others = data.cycles.fields.filter(f => f !== 'CYCLE' && f !== 'SPAWNER' && cycleState.shown[f]);
    const scales = [cycleScale(['SPAWNER'])].concat(others.length ? [cycleScale(others)] : []);
    // One left margin for both panels, so that their cycles line up.
    const L = Math.max(...scales.map(scale => leftMargin(scale.labels)));
    cyclePanel(box, tip, ['SPAWNER'], 'spawners', others.length ? 220 : 300, scales[0], L);
    if (others.length) cyclePanel(box, tip, others, 'fish in the network', 260, scales[1], L);
  }
  // The y-axis of a panel of the shown series: its range, ticks and their labels.
  function cycleScale(shown) {
    const fields = data.cycles.fields, rows = data.cycles.rows;
    const values = [];
    for (const f of shown) {
      const k = fields.indexOf(f);
      for (const r of rows) if (r[k] !== null && (!cycleState.log || r[k] > 0)) values.push(r[k]);
    }
    let lo = 0, hi = values.length ? Math.max(...values) : 1;
    if (cycleState.log) {
      lo = values.length ? Math.pow(10, Math.floor(Math.log10(Math.min(...values)))) : 1;
      hi = Math.pow(10, Math.ceil(Math.log10(Math.max(hi, lo * 10))));
    }
    if (!(hi > lo)) hi = lo + 1;
    let ticks = [];
    if (cycleState.log) {
      for (let t = lo; t <= hi * 1.0001; t *= 10) ticks.push(t);
    } else {
      ticks = niceTicks(lo, hi, 5);
    }
    const labels = ticks.map(t => cycleState.log ? formatNumber(t, t < 1 ? -Math.floor(Math.log10(t)) : 0) : tickText(ticks, t));
    return {lo: lo, hi: hi, ticks: ticks, labels: labels};
  }
  function cyclePanel(box, tip, shown, title, H, scale, L) {
    const fields = data.cycles.fields, rows = data.cycles.rows;
    const W = 900, R = 110, T = 12, B = 34;
    const chart = svg('svg', {viewBox: `0 0 ${W} ${H}`, role: 'img', 'aria-label': shown.join(', ') + ' per cycle',
      class: 'cycle-panel'});
    box.appendChild(chart);
    const cycles = rows.map(r => r[0]);
    const x0 = Math.min(...cycles, 0), x1 = Math.max(...cycles, 1);
    const {lo, hi, ticks, labels} = scale;
    const sx = c => L + (c - x0) / (x1 - x0) * (W - L - R);
    const sy = cycleState.log
      ? v => T + (1 - (Math.log10(v) - Math.log10(lo)) / (Math.log10(hi) - Math.log10(lo))) * (H - T - B)
      : v => T + (1 - (v - lo) / (hi - lo)) * (H - T - B);
    // Axes and grid.
    const grid = svg('g', {class: 'grid'}), axis = svg('g', {class: 'axis'});
    chart.appendChild(grid);
    chart.appendChild(axis);
    ticks.forEach((t, i) => {
      grid.appendChild(svg('line', {x1: L, x2: W - R, y1: sy(t), y2: sy(t)}));
      axis.appendChild(svg('text', {x: L - 6, y: sy(t) + 4, 'text-anchor': 'end'}, labels[i]));
    });
    axis.appendChild(svg('line', {x1: L, x2: W - R, y1: H - B, y2: H - B}));
    for (const c of cycles) {
      axis.appendChild(svg('text', {x: sx(c), y: H - B + 16, 'text-anchor': 'middle'}, String(c)));
    }
    axis.appendChild(svg('text', {x: (L + W - R) / 2, y: H - 2, 'text-anchor': 'middle'}, 'cycle'));
    axisTitle(axis, title, labels, L, (T + H - B) / 2);
    // One path and one point per cycle for each shown series.
    for (const f of shown) {
      const k = fields.indexOf(f);
      const g = svg('g', {class: 'series', 'data-field': f});
      let d = '';
      for (const r of rows) {
        if (r[k] === null || (cycleState.log && r[k] <= 0)) continue;
        d += (d ? 'L' : 'M') + sx(r[0]).toFixed(2) + ',' + sy(r[k]).toFixed(2);
      }
      g.appendChild(svg('path', {d: d, stroke: SERIES_COLOURS[f] || '#333'}));
      for (const r of rows) {
        if (r[k] === null || (cycleState.log && r[k] <= 0)) continue;
        g.appendChild(svg('circle', {cx: sx(r[0]), cy: sy(r[k]), r: 3.5, fill: SERIES_COLOURS[f] || '#333',
          class: 'point', 'data-field': f, 'data-cycle': String(r[0]), 'data-value': String(r[k])}));
      }
      chart.appendChild(g);
    }
    // Series names at the right, at their last value, kept apart.
    const ends = [];
    for (const f of shown) {
      const k = fields.indexOf(f), last = rows[rows.length - 1];
      if (last && last[k] !== null && (!cycleState.log || last[k] > 0)) ends.push({f: f, y: sy(last[k]) + 4});
    }
    ends.sort((a, b) => a.y - b.y);
    for (let i = 1; i < ends.length; i++) ends[i].y = Math.max(ends[i].y, ends[i - 1].y + 13);
    for (const e of ends) chart.appendChild(svg('text', {x: W - R + 8, y: e.y, fill: SERIES_COLOURS[e.f], class: 'series-name'}, e.f));
    // Hover: a guide at the nearest cycle and its values.
    const guide = svg('line', {class: 'guide', y1: T, y2: H - B, visibility: 'hidden'});
    chart.appendChild(guide);
    chart.addEventListener('mousemove', ev => {
      const rect = chart.getBoundingClientRect();
      const x = (ev.clientX - rect.left) / rect.width * W;
      let best = 0;
      for (let i = 1; i < rows.length; i++) if (Math.abs(sx(rows[i][0]) - x) < Math.abs(sx(rows[best][0]) - x)) best = i;
      if (!rows.length || !shown.length) return;
      guide.setAttribute('x1', sx(rows[best][0]));
      guide.setAttribute('x2', sx(rows[best][0]));
      guide.setAttribute('visibility', 'visible');
      tip.textContent = '';
      const table = el('table');
      table.appendChild(rowOf('cycle', String(rows[best][0])));
      for (const f of shown) table.appendChild(rowOf(f, formatNumber(rows[best][fields.indexOf(f)], 2)));
      tip.appendChild(table);
      tip.hidden = false;
      const px = sx(rows[best][0]) / W * rect.width;
      tip.style.left = (px + 12 + 160 > rect.width ? px - 170 : px + 12) + 'px';
      tip.style.top = (chart.getBoundingClientRect().top - box.getBoundingClientRect().top + 8) + 'px';
    });
    chart.addEventListener('mouseleave', () => {
      guide.setAttribute('visibility', 'hidden');
      tip.hidden = true;
    });
  }
  function rowOf(label, value) {
    const tr = el('tr');
    tr.appendChild(el('td', {}, label));
    tr.appendChild(el('td', {}, value));
    return tr;
  }
  (function cycleControls() {
    if (data.cycles.growing) {
      const growing = document.getElementById('cycles-growing');
      growing.textContent = data.cycles.growing.charAt(0).toUpperCase() + data.cycles.growing.slice(1) + '.';
      growing.hidden = false;
    }
    const box = document.getElementById('cycle-controls');
    for (const f of data.cycles.fields) {
      if (f === 'CYCLE' || f === 'SPAWNER') continue;
      const label = el('label');
      const box1 = el('input', {type: 'checkbox'});
      box1.checked = !!cycleState.shown[f];
      box1.addEventListener('change', () => { cycleState.shown[f] = box1.checked; drawCycleChart(); });
      label.appendChild(box1);
      label.appendChild(document.createTextNode(' ' + f));
      box.appendChild(label);
    }
    const scale = el('label', {}, 'Scale ');
    const select = el('select');
    select.appendChild(el('option', {value: 'linear'}, 'linear'));
    select.appendChild(el('option', {value: 'log'}, 'log'));
    select.addEventListener('change', () => { cycleState.log = select.value === 'log'; drawCycleChart(); });
    scale.appendChild(select);
    box.appendChild(scale);
    box.appendChild(el('span', {class: 'note'}, 'SPAWNER in the upper panel, the totals chosen here below.'));
  })();
  drawCycleChart();

  // ---- per-arc columns --------------------------------------------------------

  const arcCount = data.arcs.count;
  const fields = data.arcs.fields;
  const columnCache = new Map();
  function column(index) {
    if (columnCache.has(index)) return columnCache.get(index);
    const f = fields[index];
    const bytes = bytesOf(f.blob);
    const values = new Float64Array(arcCount);
    if (f.scaled) {
      const reader = new VarintReader(bytes), scale = Math.pow(10, f.decimals);
      for (let i = 0; i < arcCount; i++) values[i] = (f.offset + reader.next()) / scale;
    } else {
      const view = new DataView(bytes.buffer);
      for (let i = 0; i < arcCount; i++) values[i] = view.getFloat64(8 * i, true);
    }
    columnCache.set(index, values);
    return values;
  }
  function formatField(f, v) {
    if (!isFinite(v)) return '–';
    return f.scaled ? formatNumber(v, f.decimals) : formatNumber(v);
  }
  function withUnit(f, text) { return f.unit ? text + ' ' + f.unit : text; }
  // An ARC_ID as it can be pasted into a GIS's search: no separators.
  function idText(v) { return isFinite(v) ? String(v) : '–'; }
  // Each arc's name from its lines (data.arcs.names), '' for none.
  const names = data.arcs.names;
  const nameOf = (function () {
    if (!names) return null;
    const reader = new VarintReader(bytesOf('names')), which = new Uint32Array(arcCount);
    for (let k = 0; k < arcCount; k++) which[k] = reader.next();
    return k => which[k] ? names.values[which[k] - 1] : '';
  })();

  // ---- the map -------------------------------------------------------------------

  // Lines decoded once: arcLines[k] .. arcLines[k + 1] are arc k's lines,
  // lineStart[j] .. lineStart[j + 1] line j's points in px, py (grid units).
  const geometry = (function decodeLines() {
    const bytes = bytesOf('lines');
    const lines = data.map.lines, points = data.map.points;
    const arcLines = new Uint32Array(arcCount + 1), lineStart = new Uint32Array(lines + 1);
    const lineArc = new Uint32Array(lines);
    const px = new Int32Array(points), py = new Int32Array(points);
    // The VARINTs read inline: this loop meets millions of them.
    let at = 0, line = 0, point = 0, x = 0, y = 0;
    function next() {
      let c = bytes[at++], v = c & 127, mul = 128;
      while (c & 128) {
        c = bytes[at++];
        v += (c & 127) * mul;
        mul *= 128;
      }
      return v;
    }
    for (let k = 0; k < arcCount; k++) {
      arcLines[k] = line;
      const m = next();
      for (let j = 0; j < m; j++) {
        lineStart[line] = point;
        lineArc[line++] = k;
        const n = next();
        for (let p = 0; p < n; p++) {
          const dx = next(), dy = next();
          x += dx & 1 ? -(dx + 1) / 2 : dx / 2;
          y += dy & 1 ? -(dy + 1) / 2 : dy / 2;
          px[point] = x;
          py[point++] = y;
        }
      }
    }
    arcLines[arcCount] = line;
    lineStart[line] = point;
    let minX = Infinity, minY = Infinity, maxX = -Infinity, maxY = -Infinity;
    for (let i = 0; i < points; i++) {
      if (px[i] < minX) minX = px[i];
      if (px[i] > maxX) maxX = px[i];
      if (py[i] < minY) minY = py[i];
      if (py[i] > maxY) maxY = py[i];
    }
    return {arcLines, lineStart, lineArc, px, py, lines, points, minX, minY, maxX, maxY};
  })();
  timings.lines = Math.round(performance.now());

  const mapBox = document.getElementById('map-box');
  const canvas = document.getElementById('map'), overlay = document.getElementById('overlay');
  const ctx = canvas.getContext('2d'), octx = overlay.getContext('2d');
  const map = {field: 0, classes: null, order: null, classStart: null, colours: [],
    view: null, hover: -1, pinned: -1, index: null, width: 0, height: 0, ratio: 1};
  const lineWidth = arcCount > 100000 ? 1 : arcCount > 10000 ? 1.6 : 2.5;

  // Classes of the field (legend limits from the page data), and the arcs
  // ordered by class so that each class is one path.
  function classify(index) {
    const f = fields[index], values = column(index), upper = f.upper;
    const K = upper.length, cls = new Uint8Array(arcCount), count = new Uint32Array(K + 2);
    for (let k = 0; k < arcCount; k++) {
      const v = values[k];
      let c = K;  // no value
      if (v === v) {
        let lo = 0, hi = K - 1;
        while (lo < hi) {
          const mid = (lo + hi) >> 1;
          if (v <= upper[mid]) hi = mid; else lo = mid + 1;
        }
        c = lo;
      }
      cls[k] = c;
      count[c + 1]++;
    }
    for (let c = 0; c <= K; c++) count[c + 1] += count[c];
    const order = new Uint32Array(arcCount), fill = count.slice(0, K + 1);
    for (let k = 0; k < arcCount; k++) order[fill[cls[k]]++] = k;
    map.classes = cls;
    map.order = order;
    map.classStart = count;
    // The program's colours of the classes, those of the GeoPackage's styles.
    map.colours = f.colours.slice();
    map.colours.push(NO_VALUE);
  }

  // The whole basin in view, room below for the scale bar and, on a
  // schematic, on the left for its outlet labels.
  function fitView() {
    const g = geometry, pad = 16, left = data.map.schematic ? 96 : pad, bottom = 44;
    const w = Math.max(g.maxX - g.minX, 1), h = Math.max(g.maxY - g.minY, 1);
    const scale = Math.min((map.width - left - pad) / w, (map.height - bottom - pad) / h);
    map.view = {scale: scale, cx: (g.minX + g.maxX) / 2 - (left - pad) / 2 / scale,
      cy: (g.minY + g.maxY) / 2 - (bottom - pad) / 2 / scale};
  }
  // Grid units to CSS pixels; y grows north.
  function toScreenX(x) { return (x - map.view.cx) * map.view.scale + map.width / 2; }
  function toScreenY(y) { return map.height / 2 - (y - map.view.cy) * map.view.scale; }
  function toGridX(sx) { return (sx - map.width / 2) / map.view.scale + map.view.cx; }
  function toGridY(sy) { return (map.height / 2 - sy) / map.view.scale + map.view.cy; }

  function resizeCanvas() {
    const rect = mapBox.getBoundingClientRect();
    map.ratio = window.devicePixelRatio || 1;
    map.width = rect.width;
    map.height = rect.height;
    for (const c of [canvas, overlay]) {
      c.width = Math.round(rect.width * map.ratio);
      c.height = Math.round(rect.height * map.ratio);
    }
  }

  // Adds arc k's lines to the current path. Points less than half a pixel
  // from the last one drawn are skipped (the line's end never is), so a
  // whole basin on screen costs about one segment per pixel, not per point.
  function traceArc(c, k) {
    const g = geometry, s = map.view.scale, ox = map.width / 2 - map.view.cx * s, oy = map.height / 2 + map.view.cy * s;
    for (let j = g.arcLines[k]; j < g.arcLines[k + 1]; j++) {
      const a = g.lineStart[j], b = g.lineStart[j + 1];
      if (b <= a) continue;
      let lx = g.px[a] * s + ox, ly = oy - g.py[a] * s;
      c.moveTo(lx, ly);
      for (let p = a + 1; p < b; p++) {
        const x = g.px[p] * s + ox, y = oy - g.py[p] * s;
        if (p + 1 < b && Math.abs(x - lx) + Math.abs(y - ly) < 0.5) continue;
        c.lineTo(x, y);
        lx = x;
        ly = y;
      }
    }
  }

  function drawMap() {
    const started = performance.now();
    ctx.setTransform(map.ratio, 0, 0, map.ratio, 0, 0);
    ctx.clearRect(0, 0, map.width, map.height);
    ctx.lineWidth = lineWidth;
    ctx.lineCap = 'round';
    ctx.lineJoin = 'round';
    const K = map.colours.length - 1;
    // Arcs without a value first, then the classes from low to high, so
    // that the high values stay on top.
    for (const c of [K].concat([...Array(K).keys()])) {
      const a = map.classStart[c], b = map.classStart[c + 1];
      if (a === b) continue;
      ctx.beginPath();
      for (let i = a; i < b; i++) traceArc(ctx, map.order[i]);
      ctx.strokeStyle = map.colours[c];
      ctx.stroke();
    }
    drawActionReaches();
    drawMarks();
    drawOverlay();
    document.body.dataset.mapDrawMs = String(Math.round(performance.now() - started));
  }

  // The schematic's outlets: the lines that start at distance 0.
  let outlets = null;
  // A marker at each outlet of a schematic (on the canvas); in the marks'
  // SVG above it, the outlets' ARC_IDs, thinned so that none covers another
  // or the scale bar, and the scale bar of every map.
  function drawMarks() {
    const marks = document.getElementById('map-marks');
    marks.textContent = '';
    marks.setAttribute('viewBox', `0 0 ${map.width} ${map.height}`);
    const fixed = [drawScaleBar(marks)];
    if (!data.map.schematic) return;
    const g = geometry;
    if (!outlets) {
      outlets = [];
      for (let j = 0; j < g.lines; j++) if (g.lineStart[j + 1] > g.lineStart[j] && g.px[g.lineStart[j]] === g.minX) outlets.push(j);
    }
    ctx.fillStyle = '#17364a';
    const boxes = [], labels = [];
    for (const j of outlets) {
      const x = toScreenX(g.px[g.lineStart[j]]), y = toScreenY(g.py[g.lineStart[j]]);
      if (x < -10 || x > map.width + 10 || y < -10 || y > map.height + 10) continue;
      ctx.beginPath();
      ctx.moveTo(x - 1, y);
      ctx.lineTo(x - 11, y - 6);
      ctx.lineTo(x - 11, y + 6);
      ctx.closePath();
      ctx.fill();
      if (labels.length >= 2000) continue;
      const text = idText(column(data.arcs.id_field)[g.lineArc[j]]), w = textWidth(text, 12);
      if (x - 14 - w < 2) continue;
      labels.push({x: x - 14, y: y, text: text});
      boxes.push({left: x - 14 - w, right: x - 14, top: y - 8, bottom: y + 8});
    }
    for (const i of ChartMath.thinLabels(boxes, fixed, 1)) {
      const l = labels[i];
      marks.appendChild(svg('text', {x: l.x, y: l.y + 4, 'text-anchor': 'end', class: 'outlet'}, l.text));
    }
  }
  // The scale bar in the lower left corner: a round length near 120 pixels
  // at the centre of the map (true there for a local projection). Returns
  // the box it takes.
  function drawScaleBar(marks) {
    const known = data.map.metres_per_unit > 0;
    const perPixel = data.map.cell * (known ? data.map.metres_per_unit : 1) / map.view.scale;
    if (!(perPixel > 0 && isFinite(perPixel))) return {left: 0, right: 0, top: 0, bottom: 0};
    const length = ChartMath.scaleLength(120 * perPixel), pixels = length / perPixel;
    const label = known ? ChartMath.scaleText(length) + (data.map.schematic ? ' along the stream' : '')
      : +length.toPrecision(12) + ' units of the lines (no coordinate system)';
    const x0 = 14, y0 = map.height - 12, width = Math.max(pixels, textWidth(label, 12));
    const bar = svg('g', {class: 'scale-bar', 'data-metres': known ? String(length) : '', 'data-pixels': String(pixels)});
    bar.appendChild(svg('rect', {x: x0 - 6, y: y0 - 24, width: width + 12, height: 32, fill: 'rgba(247,245,239,0.85)'}));
    bar.appendChild(svg('path', {d: `M${x0},${y0 - 4}V${y0}H${x0 + pixels}V${y0 - 4}`, fill: 'none', stroke: '#1f2a33', 'stroke-width': 1.5}));
    bar.appendChild(svg('text', {x: x0, y: y0 - 8}, label));
    marks.appendChild(bar);
    return {left: x0 - 6, right: x0 + width + 6, top: y0 - 24, bottom: y0 + 8};
  }

  function drawOverlay() {
    octx.setTransform(map.ratio, 0, 0, map.ratio, 0, 0);
    octx.clearRect(0, 0, map.width, map.height);
    for (const k of [map.pinned, map.hover]) {
      if (k < 0) continue;
      octx.beginPath();
      traceArc(octx, k);
      octx.lineWidth = lineWidth + 5;
      octx.strokeStyle = 'rgba(255,255,255,0.9)';
      octx.lineCap = 'round';
      octx.stroke();
      octx.lineWidth = lineWidth + 2;
      octx.strokeStyle = '#111';
      octx.stroke();
    }
  }

  function drawLegend() {
    const f = fields[map.field], box = document.getElementById('legend');
    box.textContent = '';
    box.appendChild(el('h3', {}, withUnit(f, f.name) + ', quantile classes'));
    const K = f.upper.length;
    for (let c = K - 1; c >= 0; c--) {
      const lower = c === 0 ? f.min : f.upper[c - 1];
      const row = el('div', {class: 'row'});
      row.appendChild(el('span', {class: 'swatch', style: 'background:' + map.colours[c], 'data-colour': map.colours[c]}));
      const text = c === 0 && f.no_fish ? '0, no fish' : lower === f.upper[c] ? formatField(f, lower) : formatField(f, lower) + ' – ' + formatField(f, f.upper[c]);
      row.appendChild(el('span', {class: 'limits'}, text));
      row.appendChild(el('span', {class: 'count'}, f.count[c].toLocaleString('en-US') + ' arcs'));
      box.appendChild(row);
    }
    box.appendChild(el('p', {class: 'note'}, 'A class holds the values above its lower limit up to its upper limit; ' +
      'the lowest class from its lower limit.' + (f.unit ? ' Limits in ' + f.unit + '.' : '')));
  }

  function arcTable(k) {
    const table = el('table');
    table.appendChild(rowOf('ARC_ID', idText(column(data.arcs.id_field)[k])));
    if (nameOf) table.appendChild(rowOf(names.field, nameOf(k) || '–'));
    fields.forEach((f, i) => {
      if (i === data.arcs.id_field) return;
      table.appendChild(rowOf(f.name, withUnit(f, formatField(f, column(i)[k]))));
    });
    return table;
  }
  function showPinned() {
    const box = document.getElementById('arc-info');
    box.textContent = '';
    if (map.pinned < 0) {
      box.appendChild(el('p', {class: 'note'}, 'Hover over an arc for its values; click to keep them here. Wheel to zoom, drag to pan.'));
      return;
    }
    box.appendChild(el('h3', {}, 'Selected arc'));
    box.appendChild(arcTable(map.pinned));
  }

  // A grid of cells over the lines, built on first use, for finding the arc
  // under the pointer without a walk over every line.
  function buildIndex() {
    const g = geometry, N = Math.max(16, Math.min(1024, Math.round(Math.sqrt(g.lines) * 2)));
    const w = Math.max(g.maxX - g.minX, 1) / N, h = Math.max(g.maxY - g.minY, 1) / N;
    const cellOf = (x, y) => [Math.min(N - 1, Math.floor((x - g.minX) / w)), Math.min(N - 1, Math.floor((y - g.minY) / h))];
    const start = new Uint32Array(N * N + 1);
    const forEachCell = (j, visit) => {
      let x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
      for (let p = g.lineStart[j]; p < g.lineStart[j + 1]; p++) {
        x0 = Math.min(x0, g.px[p]); x1 = Math.max(x1, g.px[p]);
        y0 = Math.min(y0, g.py[p]); y1 = Math.max(y1, g.py[p]);
      }
      if (x0 > x1) return;
      const [a, b] = cellOf(x0, y0), [c, d] = cellOf(x1, y1);
      for (let cy = b; cy <= d; cy++) for (let cx = a; cx <= c; cx++) visit(cy * N + cx);
    };
    for (let j = 0; j < g.lines; j++) forEachCell(j, cell => start[cell + 1]++);
    for (let i = 0; i < N * N; i++) start[i + 1] += start[i];
    const items = new Uint32Array(start[N * N]), fill = start.slice(0, N * N);
    for (let j = 0; j < g.lines; j++) forEachCell(j, cell => { items[fill[cell]++] = j; });
    map.index = {N, w, h, start, items, cellOf};
  }

  // The arc whose line passes nearest to screen point (sx, sy), within a few
  // pixels; -1 when none does.
  function arcAt(sx, sy) {
    if (!map.index) buildIndex();
    const g = geometry, ix = map.index, reach = 6 / map.view.scale;
    const x = toGridX(sx), y = toGridY(sy);
    const [a, b] = ix.cellOf(x - reach, y - reach), [c, d] = ix.cellOf(x + reach, y + reach);
    let best = -1, bestD = reach * reach;
    for (let cy = Math.max(b, 0); cy <= d; cy++) {
      for (let cx = Math.max(a, 0); cx <= c; cx++) {
        const cell = cy * ix.N + cx;
        for (let i = ix.start[cell]; i < ix.start[cell + 1]; i++) {
          const j = ix.items[i];
          for (let p = g.lineStart[j]; p + 1 < g.lineStart[j + 1]; p++) {
            const x0 = g.px[p], y0 = g.py[p], dx = g.px[p + 1] - x0, dy = g.py[p + 1] - y0;
            const len = dx * dx + dy * dy;
            let t = len > 0 ? ((x - x0) * dx + (y - y0) * dy) / len : 0;
            t = Math.max(0, Math.min(1, t));
            const ex = x0 + t * dx - x, ey = y0 + t * dy - y, dd = ex * ex + ey * ey;
            if (dd <= bestD) { bestD = dd; best = g.lineArc[j]; }
          }
        }
      }
    }
    return best;
  }

  function setupMap() {
    const select = document.getElementById('field');
    fields.forEach((f, i) => {
      if (i === data.arcs.id_field) return;
      select.appendChild(el('option', {value: String(i)}, withUnit(f, f.name)));
    });
    const smolt = fields.findIndex(f => f.name === 'SMOLT');
    map.field = smolt >= 0 ? smolt : fields.findIndex((f, i) => i !== data.arcs.id_field);
    if (map.field < 0) map.field = data.arcs.id_field;
    select.value = String(map.field);
    select.addEventListener('change', () => {
      map.field = Number(select.value);
      classify(map.field);
      drawLegend();
      drawMap();
      drawDistribution();
      drawValues();
    });
    const note = [];
    note.push(data.map.schematic ? 'Schematic from the topology: distance from the outlet across, branches in lanes.' : 'Stream lines: ' + data.map.source +
      (data.map.projection ? ' (' + data.map.projection + ')' : data.map.metres_per_unit > 0 ? '' : ' (no coordinate system: the scale is in their own units)'));
    if (data.map.arcs_without_line) note.push(data.map.arcs_without_line.toLocaleString('en-US') + ' arcs have no line');
    if (data.map.lines_without_arc) note.push(data.map.lines_without_arc.toLocaleString('en-US') + ' lines name no arc of the table');
    document.getElementById('map-note').textContent = note.join('; ');

    resizeCanvas();
    fitView();
    classify(map.field);
    drawLegend();
    drawMap();

    const tip = document.getElementById('tip');
    let drag = null, pending = null;
    mapBox.addEventListener('mousedown', ev => {
      drag = {x: ev.clientX, y: ev.clientY, cx: map.view.cx, cy: map.view.cy, moved: false};
      mapBox.classList.add('dragging');
    });
    window.addEventListener('mouseup', ev => {
      if (!drag) return;
      mapBox.classList.remove('dragging');
      if (!drag.moved) {
        const rect = mapBox.getBoundingClientRect();
        map.pinned = arcAt(ev.clientX - rect.left, ev.clientY - rect.top);
        showPinned();
        drawOverlay();
      }
      drag = null;
    });
    mapBox.addEventListener('mousemove', ev => {
      const rect = mapBox.getBoundingClientRect();
      const sx = ev.clientX - rect.left, sy = ev.clientY - rect.top;
      if (drag) {
        const dx = ev.clientX - drag.x, dy = ev.clientY - drag.y;
        if (Math.abs(dx) + Math.abs(dy) > 3) drag.moved = true;
        if (drag.moved) {
          map.view.cx = drag.cx - dx / map.view.scale;
          map.view.cy = drag.cy + dy / map.view.scale;
          tip.hidden = true;
          schedule();
        }
        return;
      }
      if (pending) return;
      pending = requestAnimationFrame(() => {
        pending = null;
        const k = arcAt(sx, sy);
        if (k !== map.hover) {
          map.hover = k;
          drawOverlay();
        }
        if (k < 0) { tip.hidden = true; return; }
        tip.textContent = '';
        tip.appendChild(arcTable(k));
        tip.hidden = false;
        tip.style.left = (sx + 14 + tip.offsetWidth > map.width ? sx - 14 - tip.offsetWidth : sx + 14) + 'px';
        tip.style.top = Math.min(sy + 14, map.height - tip.offsetHeight - 4) + 'px';
      });
    });
    mapBox.addEventListener('mouseleave', () => {
      tip.hidden = true;
      map.hover = -1;
      drawOverlay();
    });
    mapBox.addEventListener('wheel', ev => {
      ev.preventDefault();
      const rect = mapBox.getBoundingClientRect();
      const sx = ev.clientX - rect.left, sy = ev.clientY - rect.top;
      const gx = toGridX(sx), gy = toGridY(sy);
      map.view.scale *= Math.exp(-ev.deltaY * (ev.deltaMode === 1 ? 0.05 : 0.0015));
      map.view.cx = gx - (sx - map.width / 2) / map.view.scale;
      map.view.cy = gy + (sy - map.height / 2) / map.view.scale;
      schedule();
    }, {passive: false});
    document.getElementById('reset').addEventListener('click', () => { fitView(); drawMap(); });
    window.addEventListener('resize', () => { resizeCanvas(); fitView(); drawMap(); });
    let frame = null;
    function schedule() {
      if (frame) return;
      frame = requestAnimationFrame(() => { frame = null; drawMap(); });
    }
  }

  // Selects arc k on the map and brings it into view.
  function selectArc(k) {
    map.pinned = k;
    showPinned();
    const g = geometry;
    const a = g.lineStart[g.arcLines[k]], b = g.lineStart[g.arcLines[k + 1]];
    if (b > a) {
      map.view.cx = g.px[a];
      map.view.cy = g.py[a];
      map.view.scale = Math.max(map.view.scale, 40 * Math.min(map.width, map.height) /
        Math.max(g.maxX - g.minX, g.maxY - g.minY, 1));
    }
    drawMap();
    mapBox.scrollIntoView({block: 'nearest', behavior: 'smooth'});
  }

  // ---- distribution and top arcs ---------------------------------------------------

  // A histogram of values in bins of equal width; marks are labelled
  // vertical lines, their labels set in rows so that none covers another.
  function histogram(box, values, bins, unit, what, marks) {
    box.textContent = '';
    const W = 640, H = 230, R = 16, T = 10, B = 38;
    const chart = svg('svg', {viewBox: `0 0 ${W} ${H}`, role: 'img'});
    box.appendChild(chart);
    let lo = Infinity, hi = -Infinity;
    for (const v of values) if (v === v) { if (v < lo) lo = v; if (v > hi) hi = v; }
    if (!(hi >= lo)) return;
    if (hi === lo) { hi = lo + 1; }
    const counts = new Array(bins).fill(0);
    for (const v of values) if (v === v) counts[Math.min(bins - 1, Math.floor((v - lo) / (hi - lo) * bins))]++;
    const top = Math.max(...counts, 1);
    const yTicks = niceTicks(0, top, 4), yLabels = yTicks.map(t => formatNumber(t, 0));
    const L = leftMargin(yLabels);
    const sx = v => L + (v - lo) / (hi - lo) * (W - L - R), sy = c => T + (1 - c / top) * (H - T - B);
    const axis = svg('g', {class: 'axis'}), grid = svg('g', {class: 'grid'});
    chart.appendChild(grid);
    chart.appendChild(axis);
    yTicks.forEach((t, i) => {
      grid.appendChild(svg('line', {x1: L, x2: W - R, y1: sy(t), y2: sy(t)}));
      axis.appendChild(svg('text', {x: L - 6, y: sy(t) + 4, 'text-anchor': 'end'}, yLabels[i]));
    });
    axisTitle(axis, what, yLabels, L, (T + H - B) / 2);
    const xTicks = niceTicks(lo, hi, 6);
    for (const t of xTicks) {
      if (t < lo || t > hi) continue;
      // Centred under its tick, or starting at the axis's left end, clear
      // of the y-axis labels.
      const text = tickText(xTicks, t), starts = sx(t) - textWidth(text) / 2 < L;
      axis.appendChild(svg('text', {x: sx(t), y: H - B + 15, 'text-anchor': starts ? 'start' : 'middle', class: 'x-tick'}, text));
    }
    axis.appendChild(svg('text', {x: (L + W - R) / 2, y: H - 4, 'text-anchor': 'middle'}, unit));
    counts.forEach((c, i) => {
      const x0 = sx(lo + (hi - lo) * i / bins), x1 = sx(lo + (hi - lo) * (i + 1) / bins);
      const bar = svg('rect', {x: x0 + 0.5, width: Math.max(x1 - x0 - 1, 0.5), y: sy(c), height: H - B - sy(c), fill: '#41b6c4'});
      bar.appendChild(svg('title', {}, formatNumber(lo + (hi - lo) * i / bins) + ' – ' + formatNumber(lo + (hi - lo) * (i + 1) / bins) + ': ' + c + ' ' + what));
      chart.appendChild(bar);
    });
    axis.appendChild(svg('line', {x1: L, x2: W - R, y1: H - B, y2: H - B}));
    const placed = [];
    for (const m of (marks || []).filter(m => m.value >= lo && m.value <= hi).sort((a, b) => a.value - b.value)) {
      const x = sx(m.value), w = textWidth(m.label);
      let left = x + 3;
      if (left + w > W - R) left = x - 3 - w;
      let row = 0;
      while (placed.some(p => p.row === row && left < p.right + 4 && left + w + 4 > p.left)) row++;
      placed.push({left: left, right: left + w, row: row});
      chart.appendChild(svg('line', {x1: x, x2: x, y1: T, y2: H - B, stroke: m.colour, 'stroke-width': 2, 'stroke-dasharray': m.dash || ''}));
      chart.appendChild(svg('text', {x: left, y: T + 10 + row * 13, fill: m.colour, class: 'mark'}, m.label));
    }
  }

  function drawDistribution() {
    const f = fields[map.field];
    document.getElementById('dist-title').textContent = 'Distribution of ' + f.name + ' over the ' + arcCount.toLocaleString('en-US') + ' arcs';
    histogram(document.getElementById('distribution'), column(map.field), 30, withUnit(f, f.name), 'arcs', []);
  }

  function drawTop() {
    const box = document.getElementById('top-box');
    if (!data.arcs.top.length) { box.hidden = true; return; }
    const table = document.getElementById('top');
    const smolt = fields.findIndex(f => f.name === 'SMOLT'), length = fields.findIndex(f => f.name === 'LENGTH');
    const head = el('thead'), hr = el('tr');
    for (const h of ['#', 'ARC_ID'].concat(nameOf ? [names.field] : [], ['LENGTH (m)', 'SMOLT (fish/m)', 'smolts'])) hr.appendChild(el('th', {}, h));
    head.appendChild(hr);
    table.appendChild(head);
    const body = el('tbody');
    data.arcs.top.forEach((k, i) => {
      const tr = el('tr', {title: 'show on the map'});
      tr.appendChild(el('td', {}, String(i + 1)));
      tr.appendChild(el('td', {class: 'id'}, idText(column(data.arcs.id_field)[k])));
      if (nameOf) tr.appendChild(el('td', {class: 'name'}, nameOf(k)));
      tr.appendChild(el('td', {}, formatField(fields[length], column(length)[k])));
      tr.appendChild(el('td', {}, formatField(fields[smolt], column(smolt)[k])));
      tr.appendChild(el('td', {}, formatNumber(column(smolt)[k] * column(length)[k], 0)));
      tr.addEventListener('click', () => selectArc(k));
      body.appendChild(tr);
    });
    table.appendChild(body);
  }

  // The reaches where one more unit of habitat returns the most (the values
  // of cohoplan value, cohoreport -v): the twenty largest of the D_ field on
  // the map, or of D_WINTER while the map shows another field.
  const VALUE_ROWS = 20;
  const HABITAT_OF = {D_SPAWNER: 'spawning habitat (SPAWNER_KL)', D_EGG: 'egg survival (EGG_GRAV_R)',
    D_SUMMER: 'summer habitat (SUMMER0_KL)', D_WINTER: 'winter habitat (WINTER0_KL)'};
  function drawValues() {
    const box = document.getElementById('values-box');
    const valueFields = fields.map((f, i) => i).filter(i => HABITAT_OF[fields[i].name]);
    if (!valueFields.length) { box.hidden = true; return; }
    box.hidden = false;
    const winter = valueFields.find(i => fields[i].name === 'D_WINTER');
    const chosen = HABITAT_OF[fields[map.field].name] ? map.field : winter !== undefined ? winter : valueFields[0];
    const f = fields[chosen], values = column(chosen);
    const elasticity = fields.findIndex(g => g.name === 'E_' + f.name.slice(2));
    const length = fields.findIndex(g => g.name === 'LENGTH');
    const order = Array.from(values.keys()).filter(k => isFinite(values[k]))
      .sort((a, b) => values[b] - values[a] || a - b).slice(0, VALUE_ROWS);
    document.getElementById('values-title').textContent = 'The ' + order.length +
      ' reaches where one more unit of ' + HABITAT_OF[f.name] + ' returns the most';
    const table = document.getElementById('values');
    table.textContent = '';
    const head = el('thead'), hr = el('tr');
    for (const h of ['#', 'ARC_ID'].concat(nameOf ? [names.field] : [], length >= 0 ? ['LENGTH (m)'] : [], [f.name],
      elasticity >= 0 ? [fields[elasticity].name] : [])) hr.appendChild(el('th', {}, h));
    head.appendChild(hr);
    table.appendChild(head);
    const body = el('tbody');
    order.forEach((k, i) => {
      const tr = el('tr', {title: 'show on the map'});
      tr.appendChild(el('td', {}, String(i + 1)));
      tr.appendChild(el('td', {class: 'id'}, idText(column(data.arcs.id_field)[k])));
      if (nameOf) tr.appendChild(el('td', {class: 'name'}, nameOf(k)));
      if (length >= 0) tr.appendChild(el('td', {}, formatField(fields[length], column(length)[k])));
      tr.appendChild(el('td', {}, formatNumber(values[k])));
      if (elasticity >= 0) tr.appendChild(el('td', {}, formatNumber(column(elasticity)[k])));
      tr.addEventListener('click', () => selectArc(k));
      body.appendChild(tr);
    });
    table.appendChild(body);
  }

  // ---- sweep ------------------------------------------------------------------------

  // The parameters that move mean spawners most, by rank: the first
  // TORNADO_ROWS as bars, a line for the rest giving their largest
  // elasticity.
  const TORNADO_ROWS = 30;
  function drawTornado(all) {
    const box = document.getElementById('tornado');
    const rows = all.slice(0, TORNADO_ROWS), rest = all.slice(TORNADO_ROWS);
    const labels = rows.map(r => shorten(r.v[7] + '. ' + r.name, 280));
    const W = 640, rowH = 24, R = 70, T = 24, B = 30, H = T + B + rowH * (rows.length + (rest.length ? 1 : 0));
    const L = Math.max(120, Math.ceil(Math.max(0, ...labels.map(t => textWidth(t)))) + 14);
    const chart = svg('svg', {viewBox: `0 0 ${W} ${H}`, role: 'img'});
    box.appendChild(chart);
    let lo = Infinity, hi = -Infinity;
    for (const r of rows) for (const v of [r.v[3], r.v[4], r.v[5]]) if (v !== null) { lo = Math.min(lo, v); hi = Math.max(hi, v); }
    if (!(hi > lo)) { hi = lo + 1; }
    const pad = (hi - lo) * 0.05;
    lo -= pad; hi += pad;
    const sx = v => L + (v - lo) / (hi - lo) * (W - L - R);
    const axis = svg('g', {class: 'axis'});
    chart.appendChild(axis);
    const xTicks = niceTicks(lo, hi, 5);
    for (const t of xTicks) {
      axis.appendChild(svg('line', {x1: sx(t), x2: sx(t), y1: T - 4, y2: H - B, stroke: '#edf1f4'}));
      axis.appendChild(svg('text', {x: sx(t), y: H - B + 14, 'text-anchor': 'middle'}, tickText(xTicks, t)));
    }
    axis.appendChild(svg('text', {x: (L + W - R) / 2, y: H - 2, 'text-anchor': 'middle'}, 'mean spawners, cycles 10–19'));
    chart.appendChild(svg('rect', {x: L, y: 4, width: 10, height: 10, fill: '#4f93c2'}));
    chart.appendChild(svg('text', {x: L + 14, y: 13}, 'parameter at its low value'));
    chart.appendChild(svg('rect', {x: L + 190, y: 4, width: 10, height: 10, fill: '#e8a33d'}));
    chart.appendChild(svg('text', {x: L + 204, y: 13}, 'at its high value'));
    rows.forEach((r, i) => {
      const [base, low, high, sBase, sLow, sHigh, elasticity, rank] = r.v;
      const y = T + i * rowH;
      const g = svg('g', {class: 'bar', 'data-name': r.name, 'data-rank': String(rank)});
      g.appendChild(svg('title', {}, r.name + ': ' + formatNumber(low) + ' → ' + formatNumber(sLow) + ' spawners, ' +
        formatNumber(high) + ' → ' + formatNumber(sHigh) + ' (base ' + formatNumber(base) + ' → ' + formatNumber(sBase) + '); elasticity ' + formatNumber(elasticity)));
      g.appendChild(svg('text', {x: L - 8, y: y + rowH / 2 + 4, 'text-anchor': 'end', fill: '#1f2a33'}, labels[i]));
      for (const [v, colour] of [[sLow, '#4f93c2'], [sHigh, '#e8a33d']]) {
        if (v === null || sBase === null) continue;
        const a = Math.min(sx(v), sx(sBase)), b = Math.max(sx(v), sx(sBase));
        g.appendChild(svg('rect', {x: a, y: y + 4, width: Math.max(b - a, 1), height: rowH - 8, fill: colour}));
      }
      g.appendChild(svg('text', {x: W - R + 6, y: y + rowH / 2 + 4}, 'e = ' + formatNumber(elasticity, 2)));
      chart.appendChild(g);
    });
    const base = rows.length ? rows[0].v[3] : null;
    const barsEnd = T + rowH * rows.length;
    if (base !== null) chart.appendChild(svg('line', {x1: sx(base), x2: sx(base), y1: T - 2, y2: barsEnd, stroke: '#1f2a33', 'stroke-width': 1.5}));
    if (rest.length) {
      const largest = Math.max(0, ...rest.map(r => r.v[6] === null ? 0 : Math.abs(r.v[6])));
      chart.appendChild(svg('text', {x: 8, y: barsEnd + rowH / 2 + 4, class: 'rest'},
        'and ' + rest.length.toLocaleString('en-US') + ' more ' + (rest.length === 1 ? 'parameter' : 'parameters') +
        ', each with an elasticity of magnitude at most ' + formatNumber(largest, 6).replace(/0+$/, '').replace(/\.$/, '')));
    }
  }

  // Named scenarios, one row each: with a baseline, a bar of the change in
  // mean spawners from it (the axis's zero is the baseline); without one,
  // a bar of the mean spawners from zero. Each row's value at its right.
  function drawScenarios(s) {
    const box = document.getElementById('spread');
    box.textContent = '';
    const MAX_BARS = 400, base = s.baseline;
    const rows = [];
    s.names.slice(0, MAX_BARS).forEach((name, i) => rows.push({name: name, value: s.spawner[i]}));
    const labels = rows.map(r => shorten(r.name, 280));
    const signed = (d, decimals) => (d > 0 ? '+' : d < 0 ? '−' : '±') + formatNumber(Math.abs(d), decimals);
    const bar = v => base === null ? v : v - base;
    const texts = rows.map(r => {
      if (r.value === null) return '–';
      if (base === null) return formatNumber(r.value);
      const d = r.value - base;
      return signed(d) + (base !== 0 ? ' (' + signed(d / Math.abs(base) * 100, 1) + ' %)' : '');
    });
    const W = 640, rowH = 20, T = 8, B = 34, H = T + B + rowH * rows.length;
    const L = Math.ceil(Math.max(40, ...labels.map(t => textWidth(t)))) + 14;
    const R = Math.ceil(Math.max(20, ...texts.map(t => textWidth(t)))) + 14;
    const chart = svg('svg', {viewBox: `0 0 ${W} ${H}`, role: 'img', 'aria-label': 'mean spawners of each scenario'});
    box.appendChild(chart);
    let lo = 0, hi = 0;
    for (const r of rows) if (r.value !== null) { lo = Math.min(lo, bar(r.value)); hi = Math.max(hi, bar(r.value)); }
    if (!(hi > lo)) hi = lo + 1;
    const xTicks = niceTicks(lo, hi, 4);
    lo = Math.min(lo, xTicks[0]);
    hi = Math.max(hi, xTicks[xTicks.length - 1]);
    const sx = v => L + (v - lo) / (hi - lo) * (W - L - R);
    const axis = svg('g', {class: 'axis'});
    chart.appendChild(axis);
    for (const t of xTicks) {
      axis.appendChild(svg('line', {x1: sx(t), x2: sx(t), y1: T, y2: H - B, stroke: '#edf1f4'}));
      axis.appendChild(svg('text', {x: sx(t), y: H - B + 14, 'text-anchor': 'middle'},
        base === null ? tickText(xTicks, t) : (t > 0 ? '+' : t < 0 ? '−' : '') + tickText(xTicks, Math.abs(t))));
    }
    axis.appendChild(svg('text', {x: (L + W - R) / 2, y: H - 2, 'text-anchor': 'middle'}, base === null
      ? 'mean spawners, cycles 10–19' : 'change in mean spawners from the baseline (' + formatNumber(base) + '), cycles 10–19'));
    rows.forEach((r, i) => {
      const y = T + i * rowH;
      const g = svg('g', {class: 'scenario', 'data-name': r.name});
      g.appendChild(svg('title', {}, r.name + ': ' + formatNumber(r.value) + ' spawners' +
        (base !== null && r.value !== null ? ', ' + texts[i] + ' from the baseline' : '')));
      g.appendChild(svg('text', {x: L - 8, y: y + rowH / 2 + 4, 'text-anchor': 'end', fill: '#1f2a33', class: 'name'}, labels[i]));
      if (r.value !== null) {
        const a = Math.min(sx(0), sx(bar(r.value))), b = Math.max(sx(0), sx(bar(r.value)));
        g.appendChild(svg('rect', {x: a, y: y + 3, width: Math.max(b - a, 1), height: rowH - 6,
          fill: base !== null && r.value < base ? '#e8a33d' : '#41b6c4'}));
      }
      g.appendChild(svg('text', {x: W - R + 6, y: y + rowH / 2 + 4, class: 'change'}, texts[i]));
      chart.appendChild(g);
    });
    chart.appendChild(svg('line', {x1: sx(0), x2: sx(0), y1: T, y2: H - B, stroke: '#1f2a33', 'stroke-width': 1.5}));
    if (s.names.length > MAX_BARS) {
      box.appendChild(el('p', {class: 'note'}, 'The first ' + MAX_BARS + ' of the ' + s.names.length.toLocaleString('en-US') +
        ' scenarios are drawn; the summary table holds them all.'));
    }
  }

  function drawSweep() {
    const section = document.getElementById('sweep-section');
    if (data.sensitivity && data.sensitivity.length) {
      section.hidden = false;
      document.getElementById('tornado-box').hidden = false;
      drawTornado(data.sensitivity);
    }
    const s = data.sweep;
    if (!s) return;
    section.hidden = false;
    document.getElementById('spread-box').hidden = false;
    if (s.baseline === null) {
      const missing = document.getElementById('baseline-missing');
      missing.hidden = false;
      missing.textContent = 'This summary has no baseline row (is it one part of a split run?): ' +
        (s.design === 'monte_carlo' ? 'no baseline is marked.' : 'no change from the baseline can be shown.');
    }
    if (s.design === 'monte_carlo') {
      document.getElementById('spread-title').textContent = 'Monte Carlo spread of mean spawners';
      document.getElementById('spread-summary').textContent = s.spawner.length.toLocaleString('en-US') + ' draws: 5th percentile ' +
        formatNumber(s.p5) + ', median ' + formatNumber(s.p50) + ', 95th percentile ' + formatNumber(s.p95) +
        (s.baseline !== null ? '; baseline ' + formatNumber(s.baseline) + '.' : '.');
      const marks = [
        {value: s.p5, label: '5th', colour: '#225ea8', dash: '4 3'},
        {value: s.p50, label: 'median', colour: '#1f2a33'},
        {value: s.p95, label: '95th', colour: '#225ea8', dash: '4 3'}];
      if (s.baseline !== null) marks.push({value: s.baseline, label: 'baseline', colour: '#9e1b1b'});
      histogram(document.getElementById('spread'), s.spawner, Math.min(30, Math.max(8, Math.round(Math.sqrt(s.spawner.length)))),
        'mean spawners, cycles 10–19', 'draws', marks);
    } else {
      document.getElementById('spread-title').textContent = 'Mean spawners of each scenario' +
        (s.baseline !== null ? ' and its change from the baseline' : '');
      document.getElementById('spread-summary').textContent = s.names.length.toLocaleString('en-US') +
        (s.names.length === 1 ? ' scenario' : ' scenarios') + (s.baseline !== null ? '; the baseline has ' + formatNumber(s.baseline) + ' mean spawners.' : '.');
      drawScenarios(s);
    }
  }

  // ---- risk -------------------------------------------------------------------------

  // Per scenario of the risk table, side by side: the spawners by cycle as
  // a fan (the 5th to 95th percentile, the 25th to 75th, the median and the
  // mean) and the chance of quasi-extinction by each cycle with its 95 %
  // interval. The fans share one axis so that the scenarios compare.
  function riskPath(xs, ys, sx, sy) {
    let d = '';
    xs.forEach((x, i) => {
      if (ys[i] === null || x === null) return;
      d += (d ? 'L' : 'M') + sx(x).toFixed(2) + ',' + sy(ys[i]).toFixed(2);
    });
    return d;
  }
  // The band between lows and highs, as one closed path.
  function riskBand(xs, lows, highs, sx, sy) {
    const keep = xs.map((x, i) => i).filter(i => xs[i] !== null && lows[i] !== null && highs[i] !== null);
    if (!keep.length) return '';
    let d = '';
    for (const i of keep) d += (d ? 'L' : 'M') + sx(xs[i]).toFixed(2) + ',' + sy(highs[i]).toFixed(2);
    for (const i of keep.slice().reverse()) d += 'L' + sx(xs[i]).toFixed(2) + ',' + sy(lows[i]).toFixed(2);
    return d + 'Z';
  }
  function riskChart(box, s, kind, hiAll) {
    const W = 440, H = 240, R = 16, T = 12, B = 34;
    const lo = 0, hi = kind === 'fan' ? hiAll : 1;
    // The axis up to the first tick at or above the highest value.
    const ticks = niceTicks(lo, hi, 5);
    if (ticks[ticks.length - 1] < hi && ticks.length > 1) ticks.push(+(2 * ticks[ticks.length - 1] - ticks[ticks.length - 2]).toPrecision(12));
    const top = Math.max(hi, ticks[ticks.length - 1]);
    const labels = kind === 'fan' ? ticks.map(t => tickText(ticks, t)) : ticks.map(t => formatNumber(t * 100, 0) + ' %');
    const L = leftMargin(labels);
    const xs = s.cycle;
    const finite = xs.filter(x => x !== null);
    const x0 = Math.min(...finite, 0), x1 = Math.max(...finite, x0 + 1);
    const sx = c => L + (c - x0) / (x1 - x0) * (W - L - R);
    const sy = v => T + (1 - (v - lo) / (top - lo)) * (H - T - B);
    const chart = svg('svg', {viewBox: `0 0 ${W} ${H}`, role: 'img', class: kind, 'data-scenario': s.name,
      'aria-label': (kind === 'fan' ? 'spawners by cycle, ' : 'chance of quasi-extinction by cycle, ') + s.name});
    box.appendChild(chart);
    const grid = svg('g', {class: 'grid'}), axis = svg('g', {class: 'axis'});
    chart.appendChild(grid);
    chart.appendChild(axis);
    ticks.forEach((t, i) => {
      grid.appendChild(svg('line', {x1: L, x2: W - R, y1: sy(t), y2: sy(t)}));
      axis.appendChild(svg('text', {x: L - 6, y: sy(t) + 4, 'text-anchor': 'end'}, labels[i]));
    });
    axis.appendChild(svg('line', {x1: L, x2: W - R, y1: H - B, y2: H - B}));
    const xTicks = niceTicks(x0, x1, Math.min(10, Math.max(1, Math.round(x1 - x0))));
    for (const c of xTicks) axis.appendChild(svg('text', {x: sx(c), y: H - B + 16, 'text-anchor': 'middle'}, tickText(xTicks, c)));
    axis.appendChild(svg('text', {x: (L + W - R) / 2, y: H - 2, 'text-anchor': 'middle'}, 'cycle'));
    axisTitle(axis, kind === 'fan' ? 'spawners' : 'quasi-extinct', labels, L, (T + H - B) / 2);
    const n = String(xs.length);
    if (kind === 'fan') {
      chart.appendChild(svg('path', {class: 'band outer', 'data-band': 'P05-P95', 'data-points': n, d: riskBand(xs, s.p05, s.p95, sx, sy)}));
      chart.appendChild(svg('path', {class: 'band inner', 'data-band': 'P25-P75', 'data-points': n, d: riskBand(xs, s.p25, s.p75, sx, sy)}));
      chart.appendChild(svg('path', {class: 'median', 'data-series': 'P50', 'data-points': n, d: riskPath(xs, s.p50, sx, sy)}));
      chart.appendChild(svg('path', {class: 'mean', 'data-series': 'MEAN', 'data-points': n, d: riskPath(xs, s.mean, sx, sy)}));
    } else {
      chart.appendChild(svg('path', {class: 'band interval', 'data-band': 'P_QE_LO-P_QE_HI', 'data-points': n, d: riskBand(xs, s.p_qe_lo, s.p_qe_hi, sx, sy)}));
      chart.appendChild(svg('path', {class: 'curve', 'data-series': 'P_QE', 'data-points': n, d: riskPath(xs, s.p_qe, sx, sy)}));
    }
    // Hover: every value of a cycle, from the table.
    xs.forEach((x, i) => {
      if (x === null) return;
      const w = (W - L - R) / Math.max(1, xs.length);
      const hit = svg('rect', {x: sx(x) - w / 2, y: T, width: w, height: H - T - B, fill: 'transparent', class: 'hit', 'data-cycle': String(x)});
      const text = kind === 'fan'
        ? 'cycle ' + x + ': median ' + formatNumber(s.p50[i]) + ' spawners (25th–75th percentile ' + formatNumber(s.p25[i]) + '–' + formatNumber(s.p75[i]) +
          ', 5th–95th ' + formatNumber(s.p05[i]) + '–' + formatNumber(s.p95[i]) + '), mean ' + formatNumber(s.mean[i])
        : 'cycle ' + x + ': ' + formatNumber(s.p_qe[i] === null ? null : s.p_qe[i] * 100, 1) + ' % quasi-extinct (95 % interval ' +
          formatNumber(s.p_qe_lo[i] === null ? null : s.p_qe_lo[i] * 100, 1) + '–' + formatNumber(s.p_qe_hi[i] === null ? null : s.p_qe_hi[i] * 100, 1) + ' %)';
      hit.appendChild(svg('title', {}, text));
      chart.appendChild(hit);
    });
  }
  function drawRisk() {
    const risk = data.risk;
    if (!risk) return;
    document.getElementById('risk-section').hidden = false;
    const charts = document.getElementById('risk-charts');
    let hi = 0;
    for (const s of risk) for (const v of s.p95.concat(s.mean)) if (v !== null && v > hi) hi = v;
    if (!(hi > 0)) hi = 1;
    const last = s => s.p_qe.length ? s.p_qe[s.p_qe.length - 1] : null;
    document.getElementById('risk-summary').textContent = risk.length.toLocaleString('en-US') +
      (risk.length === 1 ? ' scenario' : ' scenarios') + (risk.length ? '; by the last cycle quasi-extinct: ' +
      risk.map(s => s.name + ' ' + (last(s) === null ? '–' : formatNumber(last(s) * 100, 1) + ' %')).join(', ') + '.' : '.');
    for (const s of risk) {
      const g = el('div', {class: 'risk-scenario', 'data-scenario': s.name});
      g.appendChild(el('h3', {}, s.name));
      const two = el('div', {class: 'two'});
      const fan = el('div', {class: 'chart'}), qe = el('div', {class: 'chart'});
      two.appendChild(fan);
      two.appendChild(qe);
      g.appendChild(two);
      charts.appendChild(g);
      riskChart(fan, s, 'fan', hi);
      riskChart(qe, s, 'qe', 1);
    }
  }

  // ---- cohoplan's actions, plan and frontier (cohoreport -a -A -P -F) -----

  const actions = data.actions ? data.actions.rows : [];
  const PLANNED = '#9e1b1b';
  function actionColour(a) {
    return a.class >= 0 ? data.actions.classes[a.class].colour : data.actions.no_value;
  }
  // Each action's reaches over the map, wide, in the colour of its class of
  // gain per cost; the plan's within a dark red edge. Drawn by class from
  // low to high, the plan's last, so that the best stay on top.
  function drawActionReaches() {
    if (!actions.length) return;
    const order = actions.map((a, i) => i).sort((i, j) =>
      (actions[i].planned - actions[j].planned) || (actions[i].class - actions[j].class) || (i - j));
    for (const i of order) {
      const a = actions[i];
      ctx.beginPath();
      for (const k of a.arcs) traceArc(ctx, k);
      ctx.lineWidth = lineWidth + (a.planned ? 9 : 6);
      ctx.strokeStyle = a.planned ? PLANNED : 'rgba(255,255,255,0.95)';
      ctx.stroke();
      ctx.lineWidth = lineWidth + 3;
      ctx.strokeStyle = actionColour(a);
      ctx.stroke();
    }
  }

  function drawActionLegend() {
    if (!data.actions) return;
    const box = document.getElementById('action-legend');
    box.hidden = false;
    box.appendChild(el('h3', {}, 'Actions by gain per cost (GAIN_PER_C)'));
    const classes = data.actions.classes;
    for (let c = classes.length - 1; c >= 0; c--) {
      const row = el('div', {class: 'row'});
      row.appendChild(el('span', {class: 'swatch', style: 'background:' + classes[c].colour, 'data-colour': classes[c].colour}));
      row.appendChild(el('span', {class: 'limits'}, classes[c].label));
      const n = actions.filter(a => a.class === c).length;
      row.appendChild(el('span', {class: 'count'}, n.toLocaleString('en-US') + (n === 1 ? ' action' : ' actions')));
      box.appendChild(row);
    }
    if (actions.some(a => a.class < 0)) {
      const row = el('div', {class: 'row'});
      row.appendChild(el('span', {class: 'swatch', style: 'background:' + data.actions.no_value}));
      row.appendChild(el('span', {class: 'limits'}, 'no gain per cost (cost 0)'));
      box.appendChild(row);
    }
    if (actions.some(a => a.planned)) {
      const row = el('div', {class: 'row'});
      row.appendChild(el('span', {class: 'swatch planned', style: 'background:#fff'}));
      row.appendChild(el('span', {class: 'limits'}, 'in the plan (edged in red)'));
      box.appendChild(row);
    }
  }

  // A number of cohoplan's tables as it is, to four decimals at most.
  function planNumber(v) {
    return v === null || !isFinite(v) ? '–' : v.toLocaleString('en-US', {maximumFractionDigits: 4});
  }

  function rowsTable(table, heads, rows) {
    const head = el('thead'), hr = el('tr');
    for (const h of heads) hr.appendChild(el('th', {}, h));
    head.appendChild(hr);
    table.appendChild(head);
    const body = el('tbody');
    for (const r of rows) body.appendChild(r);
    table.appendChild(body);
  }

  // A row naming an action, which shows its first reach on the map when
  // clicked.
  function actionRow(name, cells, planned) {
    const a = actions.find(x => x.name === name);
    const tr = el('tr', planned ? {class: 'planned'} : {});
    tr.appendChild(el('td', {class: 'name'}, name));
    for (const c of cells) tr.appendChild(el('td', {}, c));
    if (a && a.arcs.length) {
      tr.setAttribute('data-arc', String(a.arcs[0]));
      tr.title = 'show on the map';
      tr.addEventListener('click', () => selectArc(a.arcs[0]));
    }
    return tr;
  }

  const ACTION_ROWS = 50;
  function drawActions() {
    if (!data.actions) return;
    document.getElementById('actions-box').hidden = false;
    const order = actions.map((a, i) => i).sort((i, j) => {
      const x = actions[i].v[3], y = actions[j].v[3];
      return (y === null) - (x === null) || (y === null ? 0 : y - x) || i - j;
    });
    const rows = order.slice(0, ACTION_ROWS).map(i => {
      const a = actions[i];
      return actionRow(a.name, [planNumber(a.v[0]), a.arcs.length.toLocaleString('en-US'), planNumber(a.v[2]),
        a.v[3] === null || !isFinite(a.v[3]) ? '–' : a.v[3].toLocaleString('en-US', {maximumSignificantDigits: 4}),
        a.planned ? 'yes' : ''], a.planned);
    });
    rowsTable(document.getElementById('actions'), ['ACTION', 'COST', 'arcs', 'GAIN', 'GAIN_PER_C', 'in the plan'], rows);
    if (actions.length > ACTION_ROWS) {
      document.getElementById('actions-box').appendChild(el('p', {class: 'note'}, 'The first ' + ACTION_ROWS + ' of ' +
        actions.length.toLocaleString('en-US') + ' actions; the actions table holds them all.'));
    }
  }

  function drawPlan() {
    if (!data.plan) return;
    document.getElementById('plan-box').hidden = false;
    const steps = data.plan.slice().sort((a, b) => a.v[0] - b.v[0]);
    const method = steps.length ? steps[0].method : '';
    document.getElementById('plan-title').textContent = 'The plan' + (steps.length
      ? ': ' + steps.length + (steps.length === 1 ? ' action' : ' actions') + ', total cost ' +
        planNumber(steps[steps.length - 1].v[2]) + ', J ' + planNumber(steps[steps.length - 1].v[3]) +
        (method === 'EXACT' ? ' (the exact optimum)' : method === 'GREEDY' ? ' (greedy with swaps: not proven the best)' : '')
      : ': no action within the budget');
    const rows = steps.map(s => {
      const tr = actionRow(s.name, [planNumber(s.v[1]), planNumber(s.v[2]), planNumber(s.v[3]), planNumber(s.v[4])], false);
      tr.insertBefore(el('td', {}, String(s.v[0])), tr.firstChild);
      return tr;
    });
    rowsTable(document.getElementById('plan'), ['RANK', 'ACTION', 'COST', 'TOTAL_COST', 'J', 'GAIN'], rows);
  }

  // The frontier: the best J at each budget, as steps (J holds from one
  // budget to the next), with a point at each budget of the table.
  function drawFrontier() {
    if (!data.frontier || !data.frontier.length) return;
    document.getElementById('frontier-box').hidden = false;
    const box = document.getElementById('frontier');
    const rows = data.frontier.filter(r => r.v[0] !== null && r.v[1] !== null).sort((a, b) => a.v[0] - b.v[0]);
    if (!rows.length) return;
    const W = 640, H = 300, L = 64, R = 16, T = 12, B = 40;
    const chart = svg('svg', {viewBox: `0 0 ${W} ${H}`, role: 'img', 'aria-label': 'the best J for each budget'});
    box.appendChild(chart);
    const bx = rows.map(r => r.v[0]), jy = rows.map(r => r.v[1]);
    const xTicks = niceTicks(Math.min(...bx), Math.max(...bx), 5), yTicks = niceTicks(Math.min(...jy), Math.max(...jy), 4);
    const x0 = Math.min(xTicks[0], ...bx), x1 = Math.max(xTicks[xTicks.length - 1], ...bx);
    const y0 = Math.min(yTicks[0], ...jy), y1 = Math.max(yTicks[yTicks.length - 1], ...jy);
    const sx = v => L + (v - x0) / ((x1 - x0) || 1) * (W - L - R);
    const sy = v => H - B - (v - y0) / ((y1 - y0) || 1) * (H - T - B);
    const axis = svg('g', {class: 'axis'});
    chart.appendChild(axis);
    for (const t of xTicks) {
      axis.appendChild(svg('line', {x1: sx(t), x2: sx(t), y1: T, y2: H - B, stroke: '#edf1f4'}));
      axis.appendChild(svg('text', {x: sx(t), y: H - B + 14, 'text-anchor': 'middle'}, tickText(xTicks, t)));
    }
    for (const t of yTicks) {
      axis.appendChild(svg('line', {x1: L, x2: W - R, y1: sy(t), y2: sy(t), stroke: '#edf1f4'}));
      axis.appendChild(svg('text', {x: L - 6, y: sy(t) + 4, 'text-anchor': 'end'}, tickText(yTicks, t)));
    }
    axis.appendChild(svg('text', {x: (L + W - R) / 2, y: H - 4, 'text-anchor': 'middle'}, 'budget (the actions\' COST)'));
    axis.appendChild(svg('text', {x: 12, y: (T + H - B) / 2, 'text-anchor': 'middle', transform: `rotate(-90 12 ${(T + H - B) / 2})`}, 'best J'));
    let d = '';
    rows.forEach((r, i) => { d += (i ? `H${sx(r.v[0])}V${sy(r.v[1])}` : `M${sx(r.v[0])},${sy(r.v[1])}`); });
    const series = svg('g', {class: 'series frontier'});
    series.appendChild(svg('path', {d: d, stroke: '#1f5f99'}));
    for (const r of rows) {
      const c = svg('circle', {cx: sx(r.v[0]), cy: sy(r.v[1]), r: 3.5, fill: r.method === 'GREEDY' ? '#e8a33d' : '#1f5f99',
        'data-budget': String(r.v[0]), 'data-j': String(r.v[1])});
      c.appendChild(svg('title', {}, 'budget ' + formatNumber(r.v[0]) + ': J ' + formatNumber(r.v[1]) + ', ' +
        r.v[3] + (r.v[3] === 1 ? ' action' : ' actions') + ' costing ' + formatNumber(r.v[2]) + ' (' + r.method.toLowerCase() + ')'));
      series.appendChild(c);
    }
    chart.appendChild(series);
    if (rows.some(r => r.method === 'GREEDY')) {
      box.appendChild(el('p', {class: 'note'}, 'Orange points were found greedily (more than 20 actions): not proven the best.'));
    }
  }

  function drawPlanning() {
    if (!data.actions && !data.plan && !data.frontier) return;
    document.getElementById('plan-section').hidden = false;
    drawActionLegend();
    drawActions();
    drawPlan();
    drawFrontier();
  }

  setupMap();
  timings.map = Math.round(performance.now());
  drawDistribution();
  drawTop();
  drawValues();
  drawSweep();
  drawRisk();
  drawPlanning();
  timings.ready = Math.round(performance.now());
  document.body.dataset.timings = JSON.stringify(timings);
  document.body.dataset.ready = '1';
})();
