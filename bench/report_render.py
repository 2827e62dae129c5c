#!/usr/bin/env python3
"""How long headless Chromium takes to show a report's map: from the start
of the navigation to the page's ready mark (the map drawn), and the time
the page itself spent drawing the map once.

    bench/report_render.py REPORT_HTML [RUNS]

Prints one line per run: seconds to the map, milliseconds of one drawing.
"""
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from report_browser_test import Browser, fail  # noqa: E402


def main():
    report = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    chromium = "/usr/bin/chromium"
    for _ in range(runs):
        with tempfile.TemporaryDirectory(prefix="coho-render-") as folder:
            browser = Browser(chromium, os.path.join(folder, "profile"))
            try:
                target = browser.call("Target.createTarget", {"url": "about:blank"})["targetId"]
                session = browser.call("Target.attachToTarget",
                                       {"targetId": target, "flatten": True})["sessionId"]
                browser.call("Runtime.enable", session=session)
                browser.call("Emulation.setDeviceMetricsOverride",
                             {"width": 1300, "height": 2000, "deviceScaleFactor": 1, "mobile": False},
                             session=session)
                start = time.time()
                browser.call("Page.navigate", {"url": "file://" + report}, session=session, timeout=120)
                while True:
                    ready = browser.call("Runtime.evaluate", {
                        "expression": "document.body && document.body.dataset.ready === '1' ? "
                                      "document.body.dataset.mapDrawMs : ''",
                        "returnByValue": True}, session=session, timeout=120)["result"].get("value")
                    if ready:
                        break
                    if time.time() - start > 120:
                        fail("no map after 120 s")
                    time.sleep(0.05)
                steps = browser.call("Runtime.evaluate", {
                    "expression": "document.body.dataset.timings", "returnByValue": True},
                    session=session)["result"].get("value")
                print("map shown after %.2f s; one drawing of the map %.2f s; page steps (ms from navigation): %s"
                      % (time.time() - start, float(ready) / 1000, steps))
            finally:
                browser.close()


if __name__ == "__main__":
    main()
