#!/usr/bin/env python3
"""The example report in a real browser: headless Chromium loads the page
that cohoreport makes of the example basin, driven over its DevTools pipe.

Checks that the page ran without a script error, made no network request,
draws every class of its legend on the map (counted in a screenshot of the
map), and that the cycle chart has twenty points per series holding the
values of the cycle table (read here from the table's bytes, not through our
table library).

    report_browser_test.py REACHCAP SPAWNRUN COHOREPORT EXAMPLES_DIR [--screenshot PNG]

Without chromium the test is skipped (exit 77), or fails when
COHO_REQUIRE_PEERS=1 (as in CI). With --screenshot it also writes a
screenshot of the whole page (the README's picture).
"""
import json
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


def make_report(reachcap, spawnrun, cohoreport, examples, folder):
    """Runs the example as scripts/example.sh does, in folder: the example's
    tables copied to examples/, the results in out/, relative paths."""
    def run(*args):
        result = subprocess.run(args, capture_output=True, text=True, cwd=folder)
        if result.returncode != 0 or result.stdout or result.stderr:
            fail("%s: status %d\n%s%s" % (args[0], result.returncode, result.stdout, result.stderr))

    os.mkdir(os.path.join(folder, "examples"))
    os.mkdir(os.path.join(folder, "out"))
    for name in ("geomorphology.dbf", "habitat_params.dbf", "topology.dbf", "coho_params.dbf",
                 "streams.shp", "streams.shx", "streams.dbf"):
        shutil.copy(os.path.join(examples, name), os.path.join(folder, "examples", name))
    run(reachcap, "-i", "examples/geomorphology.dbf", "-o", "out/habitat.dbf",
        "-p", "examples/habitat_params.dbf")
    run(spawnrun, "-t", "examples/topology.dbf", "-i", "out/habitat.dbf", "-o", "out/population.dbf",
        "-s", "out/cycles.dbf", "-p", "examples/coho_params.dbf")
    run(cohoreport, "-s", "out/cycles.dbf", "-o", "out/population.dbf", "-t", "examples/topology.dbf",
        "-l", "examples/streams.shp", "-r", "out/report.html")
    return os.path.join(folder, "out", "report.html"), os.path.join(folder, "out", "cycles.dbf")


def main():
    args = sys.argv[1:]
    screenshot = None
    if "--screenshot" in args:
        at = args.index("--screenshot")
        screenshot = args[at + 1]
        del args[at:at + 2]
    reachcap, spawnrun, cohoreport, examples = (os.path.abspath(a) for a in args)
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if not chromium:
        if os.environ.get("COHO_REQUIRE_PEERS") == "1":
            fail("chromium is missing and COHO_REQUIRE_PEERS=1")
        print("chromium is not installed: skipped")
        sys.exit(SKIP)

    with tempfile.TemporaryDirectory(prefix="coho-browser-") as folder:
        report, cycles = make_report(reachcap, spawnrun, cohoreport, examples, folder)
        url = "file://" + report
        browser = Browser(chromium, os.path.join(folder, "profile"))
        try:
            target = browser.call("Target.createTarget", {"url": "about:blank"})["targetId"]
            session = browser.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
            for domain in ("Runtime", "Log", "Network", "Page"):
                browser.call(domain + ".enable", session=session)
            browser.call("Emulation.setDeviceMetricsOverride",
                         {"width": WIDTH, "height": HEIGHT, "deviceScaleFactor": 1, "mobile": False},
                         session=session)
            browser.call("Page.navigate", {"url": url}, session=session)
            deadline = time.time() + 30
            while True:
                ready = browser.call("Runtime.evaluate", {
                    "expression": "document.readyState === 'complete' && document.body.dataset.ready === '1'",
                    "returnByValue": True}, session=session)["result"].get("value")
                if ready:
                    break
                if time.time() > deadline:
                    break
                time.sleep(0.1)
            state = json.loads(browser.call("Runtime.evaluate", {"expression": """JSON.stringify({
                ready: document.body.dataset.ready === '1',
                points: [...document.querySelectorAll('#cycle-chart circle.point')].map(
                    c => [c.dataset.field, Number(c.dataset.cycle), Number(c.dataset.value)]),
                legend: [...document.querySelectorAll('#legend .swatch')].map(s => s.dataset.colour),
                map: (r => ({x: r.x + scrollX, y: r.y + scrollY, width: r.width, height: r.height}))(
                    document.getElementById('map').getBoundingClientRect()),
                bottom: document.querySelector('main').getBoundingClientRect().bottom + scrollY,
                resources: performance.getEntriesByType('resource').map(e => e.name)
            })""", "returnByValue": True}, session=session)["result"]["value"])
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
            elif method == "Network.requestWillBeSent" and params["request"]["url"] != url:
                requests.append(params["request"]["url"])
        if errors:
            fail("script errors: %s" % errors)
        if not state["ready"]:
            fail("the page did not finish drawing")
        if requests or state["resources"]:
            fail("network requests: %s %s" % (requests, state["resources"]))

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

        # Twenty points per series, with the cycle table's values.
        names, records = read_dbf(cycles)
        if len(records) != 20:
            fail("the cycle table has %d rows" % len(records))
        for field in ("SPAWNER", "PRODUCTION"):
            points = sorted((c, v) for f, c, v in state["points"] if f == field)
            expected = [(float(r[names.index("CYCLE")]), float(r[names.index(field)])) for r in records]
            if len(points) != 20:
                fail("%s has %d points" % (field, len(points)))
            for (c, v), (ec, ev) in zip(points, sorted(expected)):
                if c != ec or abs(v - ev) > 1e-9 * max(1.0, abs(ev)):
                    fail("%s at cycle %s: %s, the table says %s" % (field, ec, v, ev))
        print("%d legend classes on the map among %d colours; 2 x 20 points; no errors, no requests"
              % (len(legend), len(drawn)))


if __name__ == "__main__":
    main()
