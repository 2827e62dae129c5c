// The report page's axis, scale and label arithmetic (page/chart_math.js),
// run under Node: node chart_math_test.js PATH/TO/chart_math.js
'use strict';
const assert = require('assert');
const ChartMath = require(process.argv[2]);

// Ticks at round steps, their labels showing each exactly.
const cases = [
  // lo, hi, count: ticks, decimals
  [0, 1, 4, [0, 0.25, 0.5, 0.75, 1], 2],
  [0, 1, 6, [0, 0.2, 0.4, 0.6, 0.8, 1], 1],
  [0, 10, 4, [0, 2.5, 5, 7.5, 10], 1],
  [0, 100, 4, [0, 25, 50, 75, 100], 0],
  [0.01, 0.06, 5, [0.01, 0.02, 0.03, 0.04, 0.05, 0.06], 2],
  [0, 0.0025, 5, [0, 0.0005, 0.001, 0.0015, 0.002, 0.0025], 4],
  [-3, 3, 6, [-3, -2, -1, 0, 1, 2, 3], 0],
  [1234, 1781, 5, [1400, 1600], 0],
  [1234, 1781, 10, [1300, 1400, 1500, 1600, 1700], 0],
];
for (const [lo, hi, count, ticks, decimals] of cases) {
  assert.deepStrictEqual(ChartMath.niceTicks(lo, hi, count), ticks, `ticks of ${lo}..${hi}`);
  assert.strictEqual(ChartMath.tickDecimals(ticks), decimals, `decimals of ${ticks}`);
  // Each label reads back as its tick.
  for (const t of ticks) assert.strictEqual(Number(t.toFixed(decimals)), t);
}
// Every step is 1, 2, 2.5 or 5 times a power of ten.
for (let hi = 0.013; hi < 1e6; hi *= 1.37) {
  const t = ChartMath.niceTicks(0, hi, 5), step = t[1] - t[0];
  const m = step / Math.pow(10, Math.floor(Math.log10(step) + 1e-9));
  assert.ok([1, 2, 2.5, 5].some(f => Math.abs(m - f) < 1e-6), `step ${step} for 0..${hi}`);
  assert.ok(t[0] <= 0 + 1e-12 && t[t.length - 1] <= hi * (1 + 1e-9) && t.length >= 3, `${t} for ${hi}`);
}

// Scale bars: the longest round length that fits, in m or km.
for (const [most, length, text] of [[120, 100, '100 m'], [99.9, 50, '50 m'], [2600, 2000, '2 km'],
  [1000, 1000, '1 km'], [7300, 5000, '5 km'], [0.7, 0.5, '0.5 m'], [31000, 20000, '20 km']]) {
  assert.strictEqual(ChartMath.scaleLength(most), length, `scale for ${most}`);
  assert.strictEqual(ChartMath.scaleText(length), text);
}

// Labels thinned: none of the kept overlaps another or a fixed box, the
// first of a stack of overlapping ones is kept, boxes apart all kept.
const box = (top, left = 0) => ({left: left, right: left + 50, top: top, bottom: top + 14});
const stacked = [];
for (let i = 0; i < 40; i++) stacked.push(box(i * 5));
const kept = ChartMath.thinLabels(stacked, [box(100)], 2);
assert.ok(kept.length > 3 && kept.length < 40 && kept[0] === 0, `kept ${kept}`);
const all = kept.map(i => stacked[i]).concat([box(100)]);
for (let a = 0; a < all.length; a++) {
  for (let b = a + 1; b < all.length; b++) {
    const overlap = all[a].left < all[b].right && all[b].left < all[a].right &&
      all[a].top < all[b].bottom && all[b].top < all[a].bottom;
    assert.ok(!overlap, `boxes ${JSON.stringify(all[a])} and ${JSON.stringify(all[b])}`);
  }
}
assert.deepStrictEqual(ChartMath.thinLabels([box(0), box(0, 60), box(20)], [], 2), [0, 1, 2]);
console.log('chart_math: ok');
