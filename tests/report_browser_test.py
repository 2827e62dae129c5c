#!/usr/bin/env python3
"""The example report in a real browser: headless Chromium loads the page
that cohoreport makes of the example basin, driven over its DevTools pipe.

Checks that the page ran without a script error, made no network request,
draws every class of its legend on the map (counted in a screenshot of the
map), that the cycle chart has twenty points per series holding the values
of the cycle table (read here from the table's bytes, not through our table
library) with SPAWNER's line spread over its own panel, and that no two
texts of a chart cover each other. Then the pages of three sweeps: one at a
time from cohosweep (every scenario drawn under its name), a Monte Carlo
summary whose median is the baseline (their labels apart) and a part of a
split run without its baseline row (a note that says so), this one with
cycle totals of eight digits. And the page of a cohorisk run on the example
with its scenarios: per scenario a fan chart of the spawners and the curve
of quasi-extinction with its interval, each path through every cycle's
values of the risk table.

    report_browser_test.py REACHCAP SPAWNRUN COHOREPORT COHOSWEEP COHORISK EXAMPLES_DIR [--screenshot PNG]

Without chromium the test is skipped (exit 77), or fails when
COHO_REQUIRE_PEERS=1 (as in CI). With --screenshot it also writes a
screenshot of the whole page (the README's picture).
"""
import json
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

SKIP = 77
WIDTH, HEIGHT = 1300, 2000


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def read_dbf(path):
    """Records of a dBase table as lists of stripped field texts, and the
    field names."""
    with open(path, "rb") as f:
        data = f.read()
    count, header_length, record_length = struct.unpack("<IHH", data[4:12])
    fields = []
    offset = 32
    while offset + 32 <= header_length and data[offset] != 0x0D:
        name = data[offset:offset + 11].split(b"\0")[0].decode("ascii")
        fields.append((name, data[offset + 16]))
        offset += 32
    rows = []
    for i in range(count):
        record = data[header_length + i * record_length:header_length + (i + 1) * record_length]
        at, row = 1, []
        for _, width in fields:
            row.append(record[at:at + width].decode("latin-1").strip())
            at += width
        rows.append(row)
    return [name for name, _ in fields], rows


def write_dbf(path, fields, rows):
    """A dBase III table of fields (name, type, width, decimals) and rows of
    texts, each right-aligned for N and left for C."""
    header_length = 32 + 32 * len(fields) + 1
    record_length = 1 + sum(width for _, _, width, _ in fields)
    out = bytearray(struct.pack("<BBBBIHH20x", 3, 126, 1, 1, len(rows), header_length, record_length))
    for name, kind, width, decimals in fields:
        out += struct.pack("<11sc4xBB14x", name.encode("ascii"), kind.encode("ascii"), width, decimals)
    out += b"\r"
    for row in rows:
        out += b" "
        for (_, kind, width, _), text in zip(fields, row):
            assert len(text) <= width, (text, width)
            out += (text.ljust(width) if kind == "C" else text.rjust(width)).encode("ascii")
    out += b"\x1a"
    with open(path, "wb") as f:
        f.write(out)


SUMMARY_FIELDS = [("SCENARIO", "C", 20, 0), ("NUMBER", "N", 9, 0)] + [
    (name, "N", 20, 2) for name in ("SPAWNER_19", "REDD", "FRY", "JUVENILE", "SMOLT", "PRODUCTION", "SPAWNER")]


CYCLE_FIELDS = [("CYCLE", "N", 9, 0)] + [
    (name, "N", 16, 2) for name in ("REDD", "FRY", "JUVENILE", "SMOLT", "PRODUCTION", "SPAWNER")]


def summary_rows(spawners):
    """Summary rows of (SCENARIO, SPAWNER) pairs, numbered in order."""
    return [[name, str(i), "1", "1", "1", "1", "1", "1", "%.2f" % value]
            for i, (name, value) in enumerate(spawners)]


def png_pixels(png):
    """(width, height, rows of RGB tuples) of an 8-bit RGB or RGBA PNG."""
    assert png[:8] == b"\x89PNG\r\n\x1a\n"
    at, idat, width = 8, b"", 0
    while at < len(png):
        length, kind = struct.unpack(">I4s", png[at:at + 8])
        body = png[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour in (2, 6) and interlace == 0, (depth, colour, interlace)
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    previous = bytearray(stride)
    rows = []
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind, current = line[0], bytearray(line[1:])
        for i in range(stride):
            left = current[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                current[i] = (current[i] + left) & 255
            elif kind == 2:
                current[i] = (current[i] + up) & 255
            elif kind == 3:
                current[i] = (current[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                predictor = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
                current[i] = (current[i] + predictor) & 255
        rows.append([tuple(current[x * channels:x * channels + 3]) for x in range(width)])
        previous = current
    return width, height, rows


class Browser:
    """Headless Chromium over --remote-debugging-pipe: JSON messages ended by
    a NUL byte, written to its fd 3 and read from its fd 4."""

    def __init__(self, chromium, profile):
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()

        def pipes():
            a, b = os.dup(to_browser_r), os.dup(from_browser_w)
            os.dup2(a, 3)
            os.dup2(b, 4)

        self.process = subprocess.Popen(
            [chromium, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
             "--no-first-run", "--disable-extensions", "--disable-background-networking",
             "--disable-component-update", "--disable-sync", "--remote-debugging-pipe",
             "--user-data-dir=" + profile, "--window-size=%d,%d" % (WIDTH, HEIGHT), "about:blank"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=pipes, close_fds=False)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.buffer = b""
        self.next_id = 0
        self.events = []

    def _read_message(self, deadline):
        while b"\0" not in self.buffer:
            if time.time() > deadline:
                fail("the browser did not answer in time")
            chunk = os.read(self.from_browser, 1 << 20)
            if not chunk:
                fail("the browser closed its pipe")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, params=None, session=None, timeout=30):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.time() + timeout
        while True:
            reply = self._read_message(deadline)
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    fail("%s: %s" % (method, reply["error"]))
                return reply.get("result", {})
            self.events.append(reply)

    def close(self):
        try:
            self.call("Browser.close", timeout=5)
        except SystemExit:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()


def make_reports(reachcap, spawnrun, cohoreport, cohosweep, cohorisk, examples, folder):
    """Runs the example as scripts/example.sh does, in folder: the example's
    tables copied to examples/, the results in out/, relative paths. Then
    the sweeps' pages. Returns the pages and the tables they show."""
    def run(*args, err=""):
        result = subprocess.run(args, capture_output=True, text=True, cwd=folder)
        if result.returncode != 0 or result.stderr != err:
            fail("%s: status %d\n%s%s" % (args[0], result.returncode, result.stdout, result.stderr))
        return result.stdout

    os.mkdir(os.path.join(folder, "examples"))
    os.mkdir(os.path.join(folder, "out"))
    for name in ("geomorphology.dbf", "habitat_params.dbf", "topology.dbf", "coho_params.dbf",
                 "scenarios.dbf", "streams.shp", "streams.shx", "streams.dbf", "streams.prj"):
        shutil.copy(os.path.join(examples, name), os.path.join(folder, "examples", name))
    quiet = [run(reachcap, "-i", "examples/geomorphology.dbf", "-o", "out/habitat.dbf",
                 "-p", "examples/habitat_params.dbf"),
             run(spawnrun, "-t", "examples/topology.dbf", "-i", "out/habitat.dbf", "-o", "out/population.dbf",
                 "-s", "out/cycles.dbf", "-p", "examples/coho_params.dbf")]
    report = ["-s", "out/cycles.dbf", "-o", "out/population.dbf", "-t", "examples/topology.dbf"]
    quiet.append(run(cohoreport, *report, "-l", "examples/streams.shp", "-r", "out/report.html"))
    run(cohosweep, "-t", "examples/topology.dbf", "-g", "examples/geomorphology.dbf",
        "-c", "examples/habitat_params.dbf", "-p", "examples/coho_params.dbf",
        "-o", "out/oat.dbf", "-a", "out/sensitivity.dbf")
    quiet.append(run(cohoreport, *report, "-x", "out/oat.dbf", "-e", "out/sensitivity.dbf", "-r", "out/oat.html"))
    # Forty draws around 500, the baseline's value and their median.
    draws = [("draw%d" % (i + 1), 500 + (i - 19.5) * 10) for i in range(40)]
    write_dbf(os.path.join(folder, "out", "mc.dbf"), SUMMARY_FIELDS, summary_rows([("baseline", 500)] + draws))
    quiet.append(run(cohoreport, *report, "-x", "out/mc.dbf", "-r", "out/mc.html"))
    write_dbf(os.path.join(folder, "out", "part.dbf"), SUMMARY_FIELDS, summary_rows(draws[20:]))
    # A continent's totals: tick labels of eight digits beside the axis titles.
    write_dbf(os.path.join(folder, "out", "large.dbf"), CYCLE_FIELDS,
              [[str(c)] + ["%.2f" % (m * 1e6 * (c + 1)) for m in (5, 4, 3, 2, 1.5, 4)] for c in range(20)])
    # Still growing over the last cycle (by 1/19): the page and standard
    # error say so.
    quiet.append(run(cohoreport, "-s", "out/large.dbf", *report[2:], "-x", "out/part.dbf", "-r", "out/part.html",
                     err="cohoreport: warning: " + GROWING + "\n"))
    # Every parameter, habitat ones too: the 30 largest drawn.
    run(cohosweep, "-t", "examples/topology.dbf", "-g", "examples/geomorphology.dbf",
        "-c", "examples/habitat_params.dbf", "-p", "examples/coho_params.dbf",
        "-o", "out/all.dbf", "-a", "out/all_sensitivity.dbf", "-H")
    quiet.append(run(cohoreport, *report, "-x", "out/all.dbf", "-e", "out/all_sensitivity.dbf", "-r", "out/all.html"))
    # Fifty replicates of each of the example's scenarios, ocean and winter
    # swinging from one cycle to the next.
    write_dbf(os.path.join(folder, "out", "environment.dbf"),
              [("NAME", "C", 40, 0), ("SIGMA", "N", 12, 4), ("RHO", "N", 12, 4)],
              [["ocean_survival", "0.6", "0.4"], ["winter_background_survival", "0.3", "0"]])
    quiet.append(run(cohorisk, "-t", "examples/topology.dbf", "-g", "examples/geomorphology.dbf",
                     "-c", "examples/habitat_params.dbf", "-p", "examples/coho_params.dbf",
                     "-e", "out/environment.dbf", "-n", "50", "-s", "7", "-q", "300", "-D",
                     "-x", "examples/scenarios.dbf", "-o", "out/risk.dbf"))
    quiet.append(run(cohoreport, *report, "-q", "out/risk.dbf", "-r", "out/risk.html"))
    names = ["report", "oat", "mc", "part", "all", "outlets", "risk", "plan"]
    # cohoplan's tables by hand on the example: three actions on its first
    # arcs (one of two arcs), the plan of two, a frontier of four budgets.
    topology_fields, topology_rows = read_dbf(os.path.join(folder, "examples", "topology.dbf"))
    arc_ids = [row[topology_fields.index("ARC_ID")] for row in topology_rows[:4]]
    write_dbf(os.path.join(folder, "out", "actions.dbf"),
              [("ACTION", "C", 12, 0), ("ARC_ID", "N", 12, 0), ("FIELD", "C", 10, 0), ("FACTOR", "N", 8, 3),
               ("VALUE", "N", 8, 3), ("COST", "N", 10, 2)],
              [["culvert", arc_ids[0], "PASSAGE", "", "1", "40"],
               ["floodplain", arc_ids[1], "WINTER0_KL", "2", "", "25"],
               ["floodplain", arc_ids[2], "WINTER0_KL", "2", "", ""],
               ["gravel", arc_ids[3], "EGG_GRAV_R", "1.5", "", "10"]])
    numbers = [("COST", "F", 20, 13), ("J", "F", 20, 13), ("GAIN", "F", 20, 13)]
    write_dbf(os.path.join(folder, "out", "alone.dbf"),
              [("ACTION", "C", 12, 0), ("ROWS", "N", 9, 0)] + numbers + [("GAIN_PER_C", "F", 20, 13)],
              [["culvert", "1", "40", "1200", "200", "5"], ["floodplain", "2", "25", "1050", "50", "2"],
               ["gravel", "1", "10", "1010", "10", "1"]])
    write_dbf(os.path.join(folder, "out", "plan.dbf"),
              [("RANK", "N", 9, 0), ("ACTION", "C", 12, 0), ("COST", "F", 20, 13), ("TOTAL_COST", "F", 20, 13),
               ("J", "F", 20, 13), ("GAIN", "F", 20, 13), ("METHOD", "C", 6, 0)],
              [["1", "culvert", "40", "40", "1200", "200", "EXACT"],
               ["2", "floodplain", "25", "65", "1262", "62", "EXACT"]])
    write_dbf(os.path.join(folder, "out", "frontier.dbf"),
              [("BUDGET", "F", 20, 13), ("J", "F", 20, 13), ("COST", "F", 20, 13), ("ACTIONS", "N", 9, 0),
               ("METHOD", "C", 6, 0)],
              [["0", "1000", "0", "0", "EXACT"], ["25", "1050", "25", "1", "EXACT"],
               ["50", "1210", "50", "2", "EXACT"], ["75", "1272", "75", "3", "EXACT"]])
    quiet.append(run(cohoreport, *report, "-l", "examples/streams.shp", "-a", "out/alone.dbf",
                     "-A", "out/actions.dbf", "-P", "out/plan.dbf", "-F", "out/frontier.dbf", "-r", "out/plan.html"))
    # The lines in longitude and latitude, each named.
    if shutil.which("ogr2ogr"):
        subprocess.run(["ogr2ogr", "-f", "GPKG", "-t_srs", "EPSG:4326", "-dialect", "sqlite", "-sql",
                        "SELECT *, 'Creek ' || ARC_ID AS GNIS_NAME FROM streams", "out/degrees.gpkg",
                        "examples/streams.shp"], check=True, capture_output=True, cwd=folder)
        quiet.append(run(cohoreport, *report, "-l", "out/degrees.gpkg", "-r", "out/degrees.html"))
        names.append("degrees")
    # A schematic of sixty outlets, each with a tributary, ARC_IDs of seven
    # digits: more outlets than labels fit beside them.
    ids, topology, arcs = [], [], []
    for i in range(60):
        outlet, tributary = 8585732 + 1000 * i, 8585733 + 1000 * i
        topology += [["%d" % outlet, "%d" % (3 * i + 1), "%d" % (3 * i + 2), "%.3f" % (500 + 7 * i)],
                     ["%d" % tributary, "%d" % (3 * i + 2), "%d" % (3 * i + 3), "%.3f" % 300]]
        for arc, length in ((outlet, 500 + 7 * i), (tributary, 300)):
            ids.append(arc)
            arcs.append(["%d" % arc, "%.3f" % length] + ["%.5f" % (0.01 * (i + 1))] * 4)
    write_dbf(os.path.join(folder, "out", "outlets_topology.dbf"),
              [("ARC_ID", "N", 12, 0), ("TNODE_", "N", 12, 0), ("FNODE_", "N", 12, 0), ("LENGTH", "N", 12, 3)],
              topology)
    write_dbf(os.path.join(folder, "out", "outlets_arcs.dbf"),
              [("ARC_ID", "N", 12, 0), ("LENGTH", "N", 12, 3)] +
              [(n, "N", 12, 5) for n in ("REDD", "FRY", "JUVENILE", "SMOLT")], arcs)
    quiet.append(run(cohoreport, "-s", "out/cycles.dbf", "-o", "out/outlets_arcs.dbf", "-t", "out/outlets_topology.dbf",
                     "-r", "out/outlets.html"))
    if any(quiet):
        fail("output on success: %s" % quiet)
    out = os.path.join(folder, "out")
    return {name: os.path.join(out, name + ".html") for name in names}, \
        os.path.join(out, "cycles.dbf"), os.path.join(out, "oat.dbf")


# What cohoreport says of the made-up cycle table of eight digits.
GROWING = ("the population is still growing at cycle 19: SPAWNER 76000000 in cycle 18, 80000000 in cycle "
           "19 (+5.3 %, above 1 % a cycle); the per-arc means over cycles 10 to 19 are not those of a "
           "settled population")


# What the checks read of a page: points, legend, texts of every chart.
STATE = """JSON.stringify({
    ready: document.body.dataset.ready === '1',
    points: [...document.querySelectorAll('#cycle-chart circle.point')].map(c => {
        const r = c.getBoundingClientRect(), panel = c.closest('svg').getBoundingClientRect();
        return [c.dataset.field, Number(c.dataset.cycle), Number(c.dataset.value),
                r.y + r.height / 2 - panel.y, panel.height, panel.y];
    }),
    legend: [...document.querySelectorAll('#legend .swatch')].map(s => s.dataset.colour),
    map: (r => ({x: r.x + scrollX, y: r.y + scrollY, width: r.width, height: r.height}))(
        document.getElementById('map').getBoundingClientRect()),
    bottom: document.querySelector('main').getBoundingClientRect().bottom + scrollY,
    resources: performance.getEntriesByType('resource').map(e => e.name),
    charts: [...document.querySelectorAll('svg')].map(chart => [...chart.querySelectorAll('text')].map(t => {
        const r = t.getBoundingClientRect();
        return [t.textContent, r.left, r.top, r.right, r.bottom];
    }).filter(t => t[3] > t[1] && t[4] > t[2])),
    scenarios: [...document.querySelectorAll('#spread g.scenario')].map(
        g => [g.dataset.name, g.querySelector('text.name').textContent]),
    marks: [...document.querySelectorAll('#spread text.mark')].map(t => t.textContent),
    missing: (m => m.hidden ? null : m.textContent)(document.getElementById('baseline-missing')),
    title: document.getElementById('spread-title').textContent,
    tornado: [...document.querySelectorAll('#tornado g.bar')].map(g => g.dataset.name),
    rest: (t => t ? t.textContent : null)(document.querySelector('#tornado text.rest')),
    tornadoHeight: (t => t ? t.getBoundingClientRect().height : 0)(document.querySelector('#tornado svg')),
    scale: (g => g ? {metres: g.dataset.metres, pixels: Number(g.dataset.pixels),
                      text: g.querySelector('text').textContent} : null)(document.querySelector('#map-marks g.scale-bar')),
    outletLabels: [...document.querySelectorAll('#map-marks text.outlet')].map(t => t.textContent),
    top: [...document.querySelectorAll('#top tr')].map(tr => [...tr.children].map(td => td.textContent)),
    note: document.getElementById('map-note').textContent,
    ticks: (() => {
        const select = document.getElementById('field'), shown = select.value, ticks = {};
        for (const option of select.options) {
            select.value = option.value;
            select.dispatchEvent(new Event('change'));
            ticks[option.textContent] = [...document.querySelectorAll('#distribution text.x-tick')].map(t => t.textContent);
        }
        select.value = shown;
        select.dispatchEvent(new Event('change'));
        return ticks;
    })(),
    growing: (g => g.hidden ? null : g.textContent)(document.getElementById('cycles-growing')),
    risk: [...document.querySelectorAll('#risk-charts svg')].map(s => ({
        kind: s.getAttribute('class'), scenario: s.dataset.scenario,
        paths: [...s.querySelectorAll('path')].map(p => [p.dataset.band || p.dataset.series,
                                                         Number(p.dataset.points), p.getAttribute('d')])})),
    planSection: !document.getElementById('plan-section').hidden,
    plan: [...document.querySelectorAll('#plan tr')].map(tr => [...tr.children].map(td => td.textContent)),
    actionRows: [...document.querySelectorAll('#actions tbody tr')].map(tr => tr.children[0].textContent),
    frontier: [...document.querySelectorAll('#frontier circle')].map(c => [Number(c.dataset.budget), Number(c.dataset.j),
        (r => [r.x + r.width / 2, r.y + r.height / 2])(c.getBoundingClientRect())]),
    frontierPath: (p => p ? p.getAttribute('d') : null)(document.querySelector('#frontier path'))
})"""


def path_points(d):
    """The points of an SVG path of M and L commands (and a closing Z)."""
    return [tuple(float(v) for v in p.split(",")) for p in d.rstrip("Z").replace("M", "L").split("L") if p]


def check_linear(what, ys, values):
    """ys, screen heights, one straight function of values (higher values
    higher on the screen), to the 0.01 px the page writes them in."""
    lo, hi = min(range(len(values)), key=values.__getitem__), max(range(len(values)), key=values.__getitem__)
    if values[hi] == values[lo]:
        if max(ys) - min(ys) > 0.02:
            fail("%s: one value drawn at heights %s" % (what, ys))
        return
    slope = (ys[hi] - ys[lo]) / (values[hi] - values[lo])
    if slope >= 0:
        fail("%s: higher values drawn lower" % what)
    for y, v in zip(ys, values):
        if abs(ys[lo] + slope * (v - values[lo]) - y) > 0.02:
            fail("%s: %s drawn at %s, off the line of the others" % (what, v, y))


def check_risk(state, risk):
    """Per scenario of the risk table, in its order: a fan (two bands, the
    median and the mean) and the quasi-extinction curve with its interval,
    every path through the 20 cycles' values, the bands from their low
    values up to their high ones and back."""
    fields, rows = read_dbf(risk)
    column = {name: i for i, name in enumerate(fields)}
    scenarios = []
    for row in rows:
        if row[0] not in scenarios:
            scenarios.append(row[0])
    drawn = [(c["kind"], c["scenario"]) for c in state["risk"]]
    if len(scenarios) != 4 or drawn != [(k, s) for s in scenarios for k in ("fan", "qe")]:
        fail("risk charts drawn %s for the scenarios %s" % (drawn, scenarios))
    shapes = {"fan": {"P05-P95": ("P05", "P95"), "P25-P75": ("P25", "P75"), "P50": ("P50",), "MEAN": ("MEAN",)},
              "qe": {"P_QE_LO-P_QE_HI": ("P_QE_LO", "P_QE_HI"), "P_QE": ("P_QE",)}}
    for chart in state["risk"]:
        table = [r for r in rows if r[0] == chart["scenario"]]
        cycles = [float(r[column["CYCLE"]]) for r in table]
        if cycles != [float(c) for c in range(20)]:
            fail("%s: cycles %s" % (chart["scenario"], cycles))
        kind = chart["kind"]
        if sorted(p[0] for p in chart["paths"]) != sorted(shapes[kind]):
            fail("%s %s: paths %s" % (chart["scenario"], kind, [p[0] for p in chart["paths"]]))
        xs = None
        heights = {}  # field -> the heights of its 20 points
        for name, count, d in chart["paths"]:
            points = path_points(d)
            fields_of = shapes[kind][name]
            if count != 20 or len(points) != 20 * len(fields_of):
                fail("%s %s %s: %d points" % (chart["scenario"], kind, name, len(points)))
            if len(fields_of) == 2:  # up the high values, back along the low
                heights[fields_of[1]] = [y for _, y in points[:20]]
                heights[fields_of[0]] = [y for _, y in reversed(points[20:])]
                if [x for x, _ in points[:20]] != [x for x, _ in reversed(points[20:])]:
                    fail("%s %s %s: the band's two sides at other cycles" % (chart["scenario"], kind, name))
            else:
                heights[fields_of[0]] = [y for _, y in points]
            x = [x for x, _ in points[:20]]
            steps = [b - a for a, b in zip(x, x[1:])]
            if xs is not None and x != xs or min(steps) <= 0 or max(steps) - min(steps) > 0.02:
                fail("%s %s %s: cycles at %s" % (chart["scenario"], kind, name, x))
            xs = x
        names = sorted(heights)
        check_linear("%s %s" % (chart["scenario"], kind), sum((heights[n] for n in names), []),
                     sum(([float(r[column[n]]) for r in table] for n in names), []))
    # The fans share one axis: a value at one height in every scenario.
    fans = [c for c in state["risk"] if c["kind"] == "fan"]
    ys, values = [], []
    for chart in fans:
        table = [r for r in rows if r[0] == chart["scenario"]]
        median = next(p for p in chart["paths"] if p[0] == "P50")
        ys += [y for _, y in path_points(median[2])]
        values += [float(r[column["P50"]]) for r in table]
    check_linear("the fans' medians", ys, values)
    return len(scenarios)


def load(browser, session, url):
    browser.call("Page.navigate", {"url": url}, session=session)
    deadline = time.time() + 30
    while True:
        ready = browser.call("Runtime.evaluate", {
            "expression": "document.readyState === 'complete' && document.body.dataset.ready === '1'",
            "returnByValue": True}, session=session)["result"].get("value")
        if ready or time.time() > deadline:
            break
        time.sleep(0.1)
    state = json.loads(browser.call("Runtime.evaluate", {"expression": STATE, "returnByValue": True},
                                    session=session)["result"]["value"])
    if not state["ready"]:
        fail("%s did not finish drawing" % url)
    if state["resources"]:
        fail("network requests: %s" % state["resources"])
    return state


def overlapping(state):
    """Pairs of texts in one chart whose boxes overlap by more than half a
    pixel each way."""
    found = []
    for texts in state["charts"]:
        for i, a in enumerate(texts):
            for b in texts[i + 1:]:
                if min(a[3], b[3]) - max(a[1], b[1]) > 0.5 and min(a[4], b[4]) - max(a[2], b[2]) > 0.5:
                    found.append((a[0], b[0]))
    return found


def drawn_box(rows):
    """The box (left, top, right, bottom) of the pixels of a map screenshot
    that are not its background, above the scale bar's strip."""
    background = (0xf7, 0xf5, 0xef)
    xs, ys = [], []
    for y, row in enumerate(rows[:len(rows) - 50]):
        for x, pixel in enumerate(row[2:-2], 2):
            if max(abs(a - b) for a, b in zip(pixel, background)) > 24:
                xs.append(x)
                ys.append(y)
    return min(xs), min(ys), max(xs), max(ys)


def check_maps(states, folder, rows, shots):
    """Scale bars, ids, names and the schematic's outlet labels."""
    # The example, projected in metres: a round scale, and pixels per metre
    # as the drawing has them, measured on the screenshot against the
    # lines' extent in the shapefile's header.
    with open(os.path.join(folder, "examples", "streams.shp"), "rb") as f:
        min_x, min_y, max_x, max_y = struct.unpack("<4d", f.read(100)[36:68])
    scale = states["report"]["scale"]
    left, top, right, bottom = drawn_box(rows)
    measured = (right - left) / (max_x - min_x)
    if not scale or not scale["metres"] or scale["text"] not in ("%g m" % float(scale["metres"]),
                                                                  "%g km" % (float(scale["metres"]) / 1000)):
        fail("the scale bar: %s" % scale)
    mantissa = float(scale["metres"]) / 10 ** math.floor(math.log10(float(scale["metres"])))
    if mantissa not in (1, 2, 5) or abs(scale["pixels"] / float(scale["metres"]) / measured - 1) > 0.03:
        fail("the scale bar %s against %.5f px/m drawn" % (scale, measured))
    if "WGS 84 / UTM zone 10N" not in states["report"]["note"]:
        fail("the map's note: %r" % states["report"]["note"])
    # The same lines in degrees: drawn in the same proportions and scale
    # (raw degrees would stretch them 1.4 times east-west at 45 N), named.
    if "degrees" in states:
        degrees = states["degrees"]
        _, _, pixels = png_pixels(__import__("base64").b64decode(shots["degrees"]["data"]))
        d_left, d_top, d_right, d_bottom = drawn_box(pixels)
        aspect, d_aspect = (right - left) / (bottom - top), (d_right - d_left) / (d_bottom - d_top)
        if abs(d_aspect / aspect - 1) > 0.03:
            fail("the lines in degrees drawn %.3f wide to high, in metres %.3f" % (d_aspect, aspect))
        ratio = degrees["scale"]["pixels"] / float(degrees["scale"]["metres"]) / measured
        if abs(ratio - 1) > 0.03 or "local equirectangular projection" not in degrees["note"]:
            fail("the lines in degrees: scale %s, note %r" % (degrees["scale"], degrees["note"]))
        head, first = degrees["top"][0], degrees["top"][1]
        if head[:3] != ["#", "ARC_ID", "GNIS_NAME"] or first[2] != "Creek " + first[1]:
            fail("the top arcs with names: %s" % degrees["top"][:2])
    # Sixty outlets: thinned labels (no two overlap: checked with every
    # text), each an outlet's ARC_ID as a GIS takes it.
    outlets = states["outlets"]
    labels = outlets["outletLabels"]
    wanted = {"%d" % (8585732 + 1000 * i) for i in range(60)}
    if not 5 <= len(labels) < 60 or not set(labels) <= wanted:
        fail("the outlets' labels: %s" % labels)
    ids = [row[1] for row in outlets["top"][1:]]
    if not ids or any(not i.isdigit() for i in ids):
        fail("ARC_IDs of the top arcs: %s" % ids)
    if "along the stream" not in outlets["scale"]["text"]:
        fail("the schematic's scale: %s" % outlets["scale"])


def check_plan(states, shots):
    """The page of cohoplan's tables: the plan as its table holds it, the
    actions by gain per cost, the frontier's points rising with the budget,
    the plan's reaches edged in red on the map; none on the other pages."""
    page = states["plan"]
    if any(states[name]["planSection"] for name in states if name != "plan"):
        fail("a page without cohoplan's tables shows their section")
    if not page["planSection"]:
        fail("the plan's section is hidden")
    expected = [["RANK", "ACTION", "COST", "TOTAL_COST", "J", "GAIN"],
                ["1", "culvert", "40", "40", "1,200", "200"], ["2", "floodplain", "25", "65", "1,262", "62"]]
    if page["plan"] != expected:
        fail("the plan table: %s" % page["plan"])
    if page["actionRows"] != ["culvert", "floodplain", "gravel"]:
        fail("the actions by gain per cost: %s" % page["actionRows"])
    points = page["frontier"]
    if [(b, j) for b, j, _ in points] != [(0, 1000), (25, 1050), (50, 1210), (75, 1272)]:
        fail("the frontier's points: %s" % [(b, j) for b, j, _ in points])
    xs = [p[2][0] for p in points]
    ys = [p[2][1] for p in points]
    if xs != sorted(xs) or ys != sorted(ys, reverse=True) or len(set(xs)) != 4:
        fail("the frontier's points are not drawn left to right and rising: %s" % [p[2] for p in points])
    if not page["frontierPath"] or page["frontierPath"].count("H") != 3:
        fail("the frontier's steps: %r" % page["frontierPath"])
    width, height, rows = png_pixels(__import__("base64").b64decode(shots["plan"]["data"]))
    red = sum(row.count((0x9e, 0x1b, 0x1b)) for row in rows)
    if red < 20:
        fail("the plan's reaches are not edged in red on the map (%d pixels)" % red)


def main():
    args = sys.argv[1:]
    screenshot = None
    if "--screenshot" in args:
        at = args.index("--screenshot")
        screenshot = args[at + 1]
        del args[at:at + 2]
    reachcap, spawnrun, cohoreport, cohosweep, cohorisk, examples = (os.path.abspath(a) for a in args)
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if not chromium:
        if os.environ.get("COHO_REQUIRE_PEERS") == "1":
            fail("chromium is missing and COHO_REQUIRE_PEERS=1")
        print("chromium is not installed: skipped")
        sys.exit(SKIP)

    with tempfile.TemporaryDirectory(prefix="coho-browser-") as folder:
        pages, cycles, oat = make_reports(reachcap, spawnrun, cohoreport, cohosweep, cohorisk, examples, folder)
        urls = {name: "file://" + path for name, path in pages.items()}
        browser = Browser(chromium, os.path.join(folder, "profile"))
        states, shots = {}, {}
        try:
            target = browser.call("Target.createTarget", {"url": "about:blank"})["targetId"]
            session = browser.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
            for domain in ("Runtime", "Log", "Network", "Page"):
                browser.call(domain + ".enable", session=session)
            browser.call("Emulation.setDeviceMetricsOverride",
                         {"width": WIDTH, "height": HEIGHT, "deviceScaleFactor": 1, "mobile": False},
                         session=session)
            state = states["report"] = load(browser, session, urls["report"])
            shot = browser.call("Page.captureScreenshot", {
                "format": "png", "optimizeForSpeed": True, "clip": dict(state["map"], scale=1)},
                session=session)
            if screenshot:
                whole = browser.call("Page.captureScreenshot", {
                    "format": "png", "captureBeyondViewport": True,
                    "clip": {"x": 0, "y": 0, "width": WIDTH, "height": state["bottom"], "scale": 1}},
                    session=session)
                with open(screenshot, "wb") as f:
                    f.write(__import__("base64").b64decode(whole["data"]))
            for name in [n for n in urls if n != "report"]:
                states[name] = load(browser, session, urls[name])
                if name in ("degrees", "plan"):
                    shots[name] = browser.call("Page.captureScreenshot", {
                        "format": "png", "optimizeForSpeed": True, "clip": dict(states[name]["map"], scale=1)},
                        session=session)
        finally:
            browser.close()

        # Script errors and requests, as the browser reported them.
        errors = []
        requests = []
        for event in browser.events:
            method, params = event.get("method"), event.get("params", {})
            if method == "Runtime.exceptionThrown":
                errors.append(params["exceptionDetails"].get("exception", {}).get("description")
                              or params["exceptionDetails"].get("text"))
            elif method == "Runtime.consoleAPICalled" and params.get("type") == "error":
                errors.append(" ".join(str(a.get("value", a.get("description"))) for a in params["args"]))
            elif method == "Log.entryAdded" and params["entry"]["level"] == "error":
                errors.append(params["entry"]["text"])
            elif method == "Network.requestWillBeSent" and params["request"]["url"] not in urls.values():
                requests.append(params["request"]["url"])
        if errors:
            fail("script errors: %s" % errors)
        if requests:
            fail("network requests: %s" % requests)
        for name, page in states.items():
            texts = sum(len(chart) for chart in page["charts"])
            if texts < 20:
                fail("%s: only %d chart texts to compare" % (name, texts))
            if overlapping(page):
                fail("%s: texts overlap: %s" % (name, overlapping(page)))

        # Every legend class drawn on the map.
        width, height, rows = png_pixels(__import__("base64").b64decode(shot["data"]))
        drawn = {}
        for row in rows:
            for pixel in row:
                drawn[pixel] = drawn.get(pixel, 0) + 1
        legend = [tuple(int(c[i:i + 2], 16) for i in (1, 3, 5)) for c in state["legend"]]
        if len(legend) < 2:
            fail("the legend has %d classes" % len(legend))
        missing = [c for c in legend if drawn.get(c, 0) == 0]
        if missing:
            fail("legend colours not on the map: %s" % missing)
        if len(drawn) < len(legend):
            fail("the map shows %d colours for %d classes" % (len(drawn), len(legend)))

        # The distribution's ticks of every field at one round step, each
        # label the tick's value exactly (0.25 steps not as 0.3, 0.5, 0.8).
        for field, labels in state["ticks"].items():
            values = [float(t.replace(",", "")) for t in labels]
            steps = {round(b - a, 12) for a, b in zip(values, values[1:])}
            if len(values) < 3 or len(steps) != 1:
                fail("the ticks of %s's distribution: %s" % (field, labels))
            step = steps.pop()
            mantissa = step / 10 ** math.floor(math.log10(step) + 1e-9)
            if not any(abs(mantissa - f) < 1e-9 for f in (1, 2, 2.5, 5)):
                fail("the ticks of %s's distribution at a step of %g: %s" % (field, step, labels))

        # Twenty points per series, with the cycle table's values.
        names, records = read_dbf(cycles)
        if len(records) != 20:
            fail("the cycle table has %d rows" % len(records))
        for field in ("SPAWNER", "PRODUCTION"):
            points = sorted((c, v) for f, c, v, *_ in state["points"] if f == field)
            expected = [(float(r[names.index("CYCLE")]), float(r[names.index(field)])) for r in records]
            if len(points) != 20:
                fail("%s has %d points" % (field, len(points)))
            for (c, v), (ec, ev) in zip(points, sorted(expected)):
                if c != ec or abs(v - ev) > 1e-9 * max(1.0, abs(ev)):
                    fail("%s at cycle %s: %s, the table says %s" % (field, ec, v, ev))
        # SPAWNER on a panel of its own, its line spread over at least a
        # third of the panel's height (it rises from the first spawners to
        # the basin's capacity), not flat at the foot of PRODUCTION's axis.
        spawner = [p for p in state["points"] if p[0] == "SPAWNER"]
        production = [p for p in state["points"] if p[0] == "PRODUCTION"]
        if {p[5] for p in spawner} & {p[5] for p in production}:
            fail("SPAWNER and PRODUCTION share a panel")
        spread = max(p[3] for p in spawner) - min(p[3] for p in spawner)
        if spread < spawner[0][4] / 3:
            fail("SPAWNER's line spans %.0f of its panel's %.0f pixels" % (spread, spawner[0][4]))

        # One at a time: every scenario of the summary under its name, in
        # table order (a long name may end in an ellipsis); no percentiles.
        _, summary = read_dbf(oat)
        names = [row[0] for row in summary if row[0] != "baseline"]
        drawn_names = states["oat"]["scenarios"]
        if len(names) < 2 or [n for n, _ in drawn_names] != names:
            fail("scenarios drawn %s, the summary has %s" % ([n for n, _ in drawn_names], names))
        for name, text in drawn_names:
            if text != name and not (text.endswith("…") and name.startswith(text[:-1])):
                fail("scenario %r labelled %r" % (name, text))
        if states["oat"]["marks"] or "Monte Carlo" in states["oat"]["title"] or states["oat"]["missing"]:
            fail("one at a time drawn as a spread: %s" % states["oat"]["title"])
        # Monte Carlo: the percentiles and the baseline marked, the median's
        # and the baseline's labels at one place yet apart (checked above).
        if sorted(states["mc"]["marks"]) != ["5th", "95th", "baseline", "median"] or states["mc"]["scenarios"]:
            fail("Monte Carlo marks: %s" % states["mc"]["marks"])
        # A population still growing at cycle 19 is said to be, above the
        # cycles; a settled one is not.
        if states["report"]["growing"] is not None:
            fail("the example's settled population said to grow: %r" % states["report"]["growing"])
        if states["part"]["growing"] != GROWING[0].upper() + GROWING[1:] + ".":
            fail("a growing population: %r" % states["part"]["growing"])
        # A part without its baseline row says so and marks no baseline.
        part = states["part"]
        if not part["missing"] or "no baseline row" not in part["missing"] or "baseline" in part["marks"]:
            fail("a part without its baseline: note %r, marks %s" % (part["missing"], part["marks"]))
        check_maps(states, folder, rows, shots)
        # Every parameter: the 30 largest as bars, one line for the rest
        # with the largest elasticity among them.
        fields, ranking = read_dbf(os.path.join(folder, "out", "all_sensitivity.dbf"))
        ranking.sort(key=lambda r: float(r[fields.index("RANK")]))
        everything = states["all"]
        if everything["tornado"] != [r[0] for r in ranking[:30]]:
            fail("the tornado's bars: %s" % everything["tornado"])
        largest = max(abs(float(r[fields.index("ELASTICITY")])) for r in ranking[30:])
        rest = "and %d more parameters, each with an elasticity of magnitude at most %s" % (
            len(ranking) - 30, ("%.6f" % largest).rstrip("0").rstrip("."))
        if len(ranking) < 200 or everything["rest"] != rest:
            fail("the tornado's last line: %r, not %r" % (everything["rest"], rest))
        if everything["tornadoHeight"] > 1200:
            fail("the tornado is %d px tall" % everything["tornadoHeight"])
        risk_scenarios = check_risk(states["risk"], os.path.join(folder, "out", "risk.dbf"))
        if states["report"]["risk"]:
            fail("risk charts on a page without a risk table")
        check_plan(states, shots)
        print("%d legend classes on the map among %d colours; 2 x 20 points; %d scenarios named; "
              "%d scenarios' fans and risk curves; no overlapping texts, no errors, no requests"
              % (len(legend), len(drawn), len(names), risk_scenarios))


if __name__ == "__main__":
    main()
