// The report page's arithmetic of axes, scale bars and label placement,
// apart from the page so that it can be tested alone: the page's script
// uses ChartMath, report/chart_math_test.js runs it under Node.
'use strict';
const ChartMath = (function () {
  // Ticks at the multiples of a round step covering [lo, hi]: the step is
  // 1, 2, 2.5 or 5 times a power of ten, the smallest of them at least
  // (hi - lo) / count.
  function niceTicks(lo, hi, count) {
    if (!(hi > lo)) hi = lo + 1;
    const raw = (hi - lo) / count;
    const mag = Math.pow(10, Math.floor(Math.log10(raw)));
    const step = [1, 2, 2.5, 5, 10].map(f => f * mag).find(s => s >= raw * (1 - 1e-12)) || raw;
    const ticks = [];
    for (let i = Math.ceil(lo / step - 1e-9); i * step <= hi + step * 1e-9; i++) ticks.push(+(i * step).toPrecision(12));
    return ticks;
  }
  // The decimals that write every one of ticks exactly (0.25 as 0.25, not
  // 0.3), the same for all of them; at most 12.
  function tickDecimals(ticks) {
    for (let d = 0; d < 12; d++) {
      const scale = Math.pow(10, d);
      if (ticks.every(t => Math.abs(Math.round(t * scale) - t * scale) <= 1e-6 * Math.max(1, Math.abs(t * scale)))) return d;
    }
    return 12;
  }
  // The length of a scale bar: the longest round length (1, 2 or 5 times a
  // power of ten, in metres) not longer than most. REQUIRES: most > 0.
  function scaleLength(most) {
    const magnitude = Math.pow(10, Math.floor(Math.log10(most) + 1e-12));
    return [5, 2, 1].map(f => f * magnitude).find(v => v <= most * (1 + 1e-12)) || magnitude;
  }
  // A scale bar's label: kilometres from 1 km, metres below; lengths from
  // scaleLength, so a few digits each.
  function scaleText(metres) {
    if (metres >= 1000) return +(metres / 1000).toPrecision(12) + ' km';
    return +metres.toPrecision(12) + ' m';
  }
  // Labels kept apart: boxes {left, top, right, bottom} in order of
  // priority; a box is kept when it keeps gap pixels from every box kept
  // before it and from every fixed box. Returns the indices of the kept.
  function thinLabels(boxes, fixed, gap) {
    const kept = [], taken = fixed.slice();
    boxes.forEach((b, i) => {
      const clear = taken.every(t => b.right + gap <= t.left || t.right + gap <= b.left ||
        b.bottom + gap <= t.top || t.bottom + gap <= b.top);
      if (!clear) return;
      kept.push(i);
      taken.push(b);
    });
    return kept;
  }
  return {niceTicks, tickDecimals, scaleLength, scaleText, thinLabels};
})();
if (typeof module !== 'undefined') module.exports = ChartMath;
