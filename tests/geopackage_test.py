#!/usr/bin/env python3
"""cohoreport's GeoPackage of the example basin, read back by GIS clients.

    geopackage_test.py REACHCAP SPAWNRUN COHOREPORT COHOSWEEP EXAMPLES_DIR [--screenshot PNG]

Runs the example as scripts/example.sh does and writes out/results.gpkg with
the habitat table and a one-at-a-time sweep, then:
- GDAL's ogrinfo: the lines, their fields, the attribute tables with the
  values of the tables that went in, each line's coordinates byte for byte
  those of the input shapefile (read here from its bytes);
- QGIS, headless, as a user opens the file: the default style loads by
  itself, colouring by SMOLT in the page's colours and in quantile classes
  computed here; every field value equals the per-arc and habitat tables
  read here; the map rendered to a PNG holds every class's colour;
- lines without a result (a GeoJSON layer with one more line): empty fields
  and a note.
With --screenshot PNG it also writes the map as QGIS draws it, smoothed
(the README's picture). Each client missing skips its part and the test
ends with exit 77 (skipped) after the other part passed, or fails when
COHO_REQUIRE_PEERS=1 (as in CI). QGIS's Python bindings are those of the
system's Python: the test runs itself again with /usr/bin/python3 when the
Python it was started with has none.
"""
import json
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from report_browser_test import read_dbf, write_dbf  # noqa: E402

SKIP = 77
REQUIRED = os.environ.get("COHO_REQUIRE_PEERS") == "1"
RESULT_FIELDS = ["REDD", "FRY", "JUVENILE", "SMOLT"]
CAPACITY_FIELDS = ["SPAWNER_KL", "EGG_GRAV_R", "SUMMER0_KL", "WINTER0_KL", "SUMMER1_KL"]


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def qgis_available():
    try:
        import qgis.core  # noqa: F401
        return True
    except ImportError:
        return False


def run(folder, *args, expect_err="", quiet=True):
    result = subprocess.run(args, capture_output=True, text=True, cwd=folder)
    if result.returncode != 0 or result.stderr != expect_err or (quiet and result.stdout):
        fail("%s: status %d\n%s%s" % (" ".join(args), result.returncode, result.stdout, result.stderr))


def number(text):
    return float(text) if text else None


def table(path, key="ARC_ID"):
    """A dBase table as {key value: {field: number or None}}."""
    names, rows = read_dbf(path)
    return {float(r[names.index(key)]): {n: number(v) for n, v in zip(names, r)} for r in rows}


def shapefile_lines(path):
    """[(ARC_ID, the bytes of every point's coordinates)] of a polyline
    shapefile in record order, read from its .shp and .dbf."""
    with open(path, "rb") as f:
        data = f.read()
    names, rows = read_dbf(path[:-4] + ".dbf")
    ids = [float(r[names.index("ARC_ID")]) for r in rows]
    lines, at, index = [], 100, 0
    while at < len(data):
        length = struct.unpack(">i", data[at + 4:at + 8])[0] * 2
        record = data[at + 8:at + 8 + length]
        shape = struct.unpack("<i", record[:4])[0]
        if shape != 3:
            fail("shape type %d in %s" % (shape, path))
        parts, points = struct.unpack("<ii", record[36:44])
        begin = 44 + 4 * parts
        lines.append((ids[index], record[begin:begin + 16 * points]))
        at += 8 + length
        index += 1
    return lines


def wkb_points(blob):
    """The bytes of every point's coordinates of a GeoPackage geometry
    blob holding a 2D LineString or MultiLineString."""
    if blob[:2] != b"GP":
        fail("not a GeoPackage geometry: %r" % blob[:8])
    flags = blob[3]
    envelope = {0: 0, 1: 32, 2: 48, 3: 48, 4: 64}[(flags >> 1) & 7]
    wkb = blob[8 + envelope:]

    def line(at):
        order = "<" if wkb[at] == 1 else ">"
        kind, count = struct.unpack(order + "II", wkb[at + 1:at + 9])
        if kind != 2:
            fail("WKB type %d, not a line string" % kind)
        points = wkb[at + 9:at + 9 + 16 * count]
        if order == ">":
            points = b"".join(points[i:i + 8][::-1] for i in range(0, len(points), 8))
        return points, at + 9 + 16 * count

    order = "<" if wkb[0] == 1 else ">"
    kind = struct.unpack(order + "I", wkb[1:5])[0]
    if kind == 2:
        return line(0)[0]
    if kind != 5:
        fail("WKB type %d, not lines" % kind)
    count, at, out = struct.unpack(order + "I", wkb[5:9])[0], 9, b""
    for _ in range(count):
        points, at = line(at)
        out += points
    return out


def ogrinfo(*args):
    result = subprocess.run(["ogrinfo", "-ro", *args], capture_output=True, text=True)
    if result.returncode != 0:
        fail("ogrinfo %s: %s" % (" ".join(args), result.stderr))
    return result.stdout


def ogrinfo_rows(gpkg, sql):
    """The rows of an SQL query through ogrinfo: one {field: text} per
    feature, from its "  NAME (Type) = value" lines."""
    rows = []
    for line in ogrinfo(gpkg, "-sql", sql).splitlines():
        if line.startswith("OGRFeature("):
            rows.append({})
        elif rows and " = " in line and line.startswith("  "):
            name, value = line.strip().split(" = ", 1)
            rows[-1][name.split(" (")[0]] = value
    return rows


def check_with_ogrinfo(folder, population, habitat):
    gpkg = os.path.join(folder, "out", "results.gpkg")
    source = shapefile_lines(os.path.join(folder, "examples", "streams.shp"))
    summary = ogrinfo("-so", gpkg, "stream_lines")
    for wanted in ["Geometry: Line String", "Feature Count: %d" % len(source)] + \
            ["%s: Real" % f for f in RESULT_FIELDS + CAPACITY_FIELDS]:
        if wanted not in summary:
            fail("ogrinfo does not show %r:\n%s" % (wanted, summary))
    # The lines' reference system carried over from the shapefile's .prj.
    if "UTM zone 10N" not in summary or "Undefined" in summary:
        fail("the lines' reference system in %s:\n%s" % (gpkg, summary))
    listing = ogrinfo(gpkg)
    for layer in ("stream_lines (Line String)", "layer_styles (None)", "cycles (None)",
                  "sweep_summary (None)", "sensitivity (None)", "run (None)"):
        if layer not in listing:
            fail("ogrinfo does not list %r:\n%s" % (layer, listing))

    # Each line's coordinates as the shapefile holds them, and its values.
    rows = ogrinfo_rows(gpkg, "SELECT ARC_ID, hex(geom) AS G, SMOLT, SPAWNER_KL FROM stream_lines ORDER BY fid")
    if [float(r["ARC_ID"]) for r in rows] != [arc for arc, _ in source]:
        fail("the lines' ARC_IDs are not the shapefile's, in its order")
    for r, (arc, points) in zip(rows, source):
        if wkb_points(bytes.fromhex(r["G"])) != points:
            fail("the coordinates of ARC_ID %g differ from the shapefile's" % arc)
        if float(r["SMOLT"]) != population[arc]["SMOLT"] or \
                float(r["SPAWNER_KL"]) != habitat[arc]["SPAWNER_KL"]:
            fail("ARC_ID %g: SMOLT %s, SPAWNER_KL %s" % (arc, r["SMOLT"], r["SPAWNER_KL"]))

    # The attribute tables: the values of the tables that went in.
    for name, dbf, key in (("cycles", "cycles.dbf", "CYCLE"), ("sweep_summary", "oat.dbf", "SCENARIO"),
                           ("sensitivity", "sensitivity.dbf", "NAME")):
        names, expected = read_dbf(os.path.join(folder, "out", dbf))
        got = ogrinfo_rows(gpkg, "SELECT * FROM %s" % name)
        if len(got) != len(expected):
            fail("%s: %d rows, %d in %s" % (name, len(got), len(expected), dbf))
        for want, row in zip(expected, got):
            for field, text in zip(names, want):
                value = row.get(field)
                same = value == text if field == key and not text[:1].isdigit() \
                    else (value is None and text == "") or float(value) == float(text)
                if not same:
                    fail("%s: %s is %r, %r in %s" % (name, field, value, text, dbf))
    styles = ogrinfo_rows(gpkg, "SELECT styleName, f_table_name, f_geometry_column FROM layer_styles "
                                "WHERE useAsDefault")
    if styles != [{"styleName": "SMOLT", "f_table_name": "stream_lines", "f_geometry_column": "geom"}]:
        fail("the default styles: %s" % styles)
    run_rows = {r["ITEM"]: r["VALUE"] for r in ogrinfo_rows(gpkg, "SELECT * FROM run")}
    for item, value in (("per-arc results", "out/population.dbf"), ("habitat", "out/habitat.dbf"),
                        ("stream lines", "examples/streams.shp"), ("sweep summary", "out/oat.dbf")):
        if run_rows.get(item) != value:
            fail("the run table gives %s as %r" % (item, run_rows.get(item)))
    if not run_rows.get("program", "").startswith("cohoreport ") or len(run_rows.get("date", "")) != 20:
        fail("the run table: %r" % run_rows)


def quantile_classes(values, classes=6):
    """The report's classes: upper limits of nearest rank ceil((k+1)n/6),
    repeats merged."""
    ordered = sorted(v for v in values if v is not None)
    n, upper = len(ordered), []
    for k in range(classes):
        limit = ordered[math.ceil((k + 1) * n / classes) - 1]
        if not upper or limit != upper[-1]:
            upper.append(limit)
    return ordered[0], upper


# The report page's colours of the map classes, low to high; the class of
# only 0 of a field counting fish ("no fish").
PAGE_PALETTE = ["#c7e9b4", "#7fcdbb", "#41b6c4", "#1d91c0", "#225ea8", "#0c2c84"]
NO_FISH = "#d4b483"
# Fields counting fish per metre of stream.
PER_METRE = ["REDD", "FRY", "JUVENILE", "SMOLT", "SPAWNER_KL", "SUMMER0_KL", "WINTER0_KL", "SUMMER1_KL"]


def contrast_on_white(name):
    """WCAG contrast ratio of a colour "#rrggbb" against white."""
    def linear(c):
        s = c / 255
        return s / 12.92 if s <= 0.03928 else ((s + 0.055) / 1.055) ** 2.4
    r, g, b = (int(name[i:i + 2], 16) for i in (1, 3, 5))
    return 1.05 / (0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b) + 0.05)


def check_style(layer, field, values, QgsExpression, QgsExpressionContext):
    """The layer's current style colours by field in the report's classes,
    computed here from values ({ARC_ID: {field: value}}): a rule per class
    and one for no value, the page's colours, labels naming the field and
    its unit, each line in exactly its class's rule. Returns the rules and
    the classes that hold lines."""
    renderer = layer.renderer()
    if renderer.type() != "RuleRenderer":
        fail("%s: a %s, not the stored style" % (field, renderer.type()))
    rules = renderer.rootRule().children()
    low, upper = quantile_classes([a[field] for a in values.values()])
    K = len(upper)
    if len(rules) != K + 1:
        fail("%s: %d rules for %d classes" % (field, len(rules), K))
    for k, rule in enumerate(rules[:K]):
        lower = low if k == 0 else upper[k - 1]
        zero = k == 0 and lower == 0 and upper[0] == 0 and field in PER_METRE
        # As the page's Math.round: halves up.
        colour = NO_FISH if zero else PAGE_PALETTE[
            len(PAGE_PALETTE) - 1 if K == 1 else math.floor(k * (len(PAGE_PALETTE) - 1) / (K - 1) + 0.5)]
        if rule.symbol().color().name() != colour:
            fail("%s: class %d in %s, the page's %s" % (field, k, rule.symbol().color().name(), colour))
        if zero:
            label = field + ": 0, no fish"
            if contrast_on_white(colour) < 1.8:
                fail("%s: the class of no fish in %s hardly shows on white" % (field, colour))
            check_style.zero_labels.append(label)
        else:
            label = field + (" per m: " if field in PER_METRE else ": ") + "%.6g" % lower + \
                ("" if lower == upper[k] else " \u2013 %.6g" % upper[k])
        if rule.label() != label:
            fail("%s: class %d labelled %r, not %r" % (field, k, rule.label(), label))
    if rules[K].label() != "no value" or not rules[K].isElse():
        fail("%s: the last rule is %r" % (field, rules[K].label()))
    context = QgsExpressionContext()
    context.setFields(layer.fields())
    filters = [QgsExpression(rule.filterExpression()) for rule in rules[:K]]
    used = set()
    for feature in layer.getFeatures():
        value = values[float(feature["ARC_ID"])][field]
        wanted = next(k for k in range(K) if value <= upper[k])
        context.setFeature(feature)
        matched = [k for k in range(K) if filters[k].evaluate(context)]
        if matched != [wanted]:
            fail("%s: ARC_ID %s (%r) in classes %s, not %d" % (field, feature["ARC_ID"], value, matched, wanted))
        used.add(wanted)
    return rules, used


check_style.zero_labels = []


def check_with_qgis(folder, population, habitat, screenshot=None):
    os.environ["QT_QPA_PLATFORM"] = "offscreen"
    # QGIS keeps its runtime files and its settings (a profile, an
    # authentication database) in the test's folder, not in the user's home,
    # which an ordinary user running the suite may not have.
    os.environ.setdefault("XDG_RUNTIME_DIR", os.path.join(folder, "qgis-runtime"))
    os.makedirs(os.environ["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
    os.makedirs(os.path.join(folder, "qgis"), exist_ok=True)
    os.environ.setdefault("QGIS_AUTH_DB_DIR_PATH", os.path.join(folder, "qgis"))
    os.environ.setdefault("QGIS_CUSTOM_CONFIG_PATH", os.path.join(folder, "qgis"))
    from qgis.core import (QgsApplication, QgsExpression, QgsExpressionContext, QgsMapRendererSequentialJob,
                           QgsMapSettings, QgsVectorLayer)
    from qgis.PyQt.QtCore import QSize
    from qgis.PyQt.QtGui import QColor, QImage
    from qgis.PyQt.QtXml import QDomDocument

    app = QgsApplication([], False, os.path.join(folder, "qgis-settings"))
    app.initQgis()
    gpkg = os.path.join(folder, "out", "results.gpkg")
    layer = QgsVectorLayer(gpkg + "|layername=stream_lines", "results", "ogr")
    if not layer.isValid():
        fail("QGIS cannot open %s" % gpkg)
    if layer.featureCount() != len(shapefile_lines(os.path.join(folder, "examples", "streams.shp"))):
        fail("QGIS reads %d lines" % layer.featureCount())
    if layer.crs().authid() != "EPSG:32610":
        fail("QGIS reads the lines in %r, not EPSG:32610" % layer.crs().authid())
    count, ids, names, _, error = layer.listStylesInDatabase()
    if set(names) != set(RESULT_FIELDS + CAPACITY_FIELDS):
        fail("the styles in the GeoPackage: %s %s" % (names, error))

    # The default style, loaded by itself: SMOLT's.
    renderer = layer.renderer()
    if renderer.type() != "RuleRenderer":
        fail("QGIS opens the lines with a %s, not the stored style" % renderer.type())
    check_style(layer, "SMOLT", population, QgsExpression, QgsExpressionContext)

    # Every value as the tables that went in hold it.
    for feature in layer.getFeatures():
        arc = float(feature["ARC_ID"])
        for name in RESULT_FIELDS:
            if feature[name] != population[arc][name]:
                fail("ARC_ID %g: %s %r in QGIS, %r in the per-arc table" % (arc, name, feature[name],
                                                                             population[arc][name]))
        for name in CAPACITY_FIELDS:
            if feature[name] != habitat[arc][name]:
                fail("ARC_ID %g: %s %r in QGIS, %r in the habitat table" % (arc, name, feature[name],
                                                                             habitat[arc][name]))

    # Each stored style as a user picks it from the list: its classes,
    # labels and colours, every line in its class, every class drawn.
    settings = QgsMapSettings()
    settings.setLayers([layer])
    settings.setDestinationCrs(layer.crs())
    settings.setExtent(layer.extent())
    settings.setOutputSize(QSize(900, 700))
    settings.setBackgroundColor(QColor(255, 255, 255))
    settings.setFlag(QgsMapSettings.Antialiasing, False)
    drawn_styles = []
    # SMOLT's last, for the screenshot.
    for style_id, name in sorted(zip(ids, names), key=lambda s: s[1] == "SMOLT"):
        qml, error = layer.getStyleFromDatabase(style_id)
        document = QDomDocument()
        if not qml or not document.setContent(qml):
            fail("the style %s cannot be read back: %s" % (name, error))
        ok, error = layer.importNamedStyle(document)
        if not ok:
            fail("QGIS does not take the style %s: %s" % (name, error))
        values = population if name in RESULT_FIELDS else habitat
        rules, used = check_style(layer, name, values, QgsExpression, QgsExpressionContext)
        job = QgsMapRendererSequentialJob(settings)
        job.start()
        job.waitForFinished()
        image = job.renderedImage().convertToFormat(QImage.Format_RGB32)
        pixels = set()
        for y in range(image.height()):
            for x in range(0, image.width()):
                pixels.add(image.pixel(x, y) & 0xFFFFFF)
        for k in sorted(used):
            colour = QColor(rules[k].symbol().color())
            if (colour.rgb() & 0xFFFFFF) not in pixels:
                fail("%s: class %d's colour %s is not on the rendered map" % (name, k, colour.name()))
        drawn_styles.append(name)
    if sorted(drawn_styles) != sorted(RESULT_FIELDS + CAPACITY_FIELDS):
        fail("styles drawn: %s" % drawn_styles)
    if "SMOLT: 0, no fish" not in check_style.zero_labels:
        fail("no class of no fish among the styles: %s" % check_style.zero_labels)
    if screenshot:
        settings.setFlag(QgsMapSettings.Antialiasing, True)
        settings.setOutputSize(QSize(900, 640))
        settings.setExtent(layer.extent().buffered(layer.extent().width() * 0.02))
        job = QgsMapRendererSequentialJob(settings)
        job.start()
        job.waitForFinished()
        job.renderedImage().save(screenshot)
    # Values of nine significant digits: limits of as many, each line in
    # its class's rule all the same.
    digits = QgsVectorLayer(os.path.join(folder, "out", "digits.gpkg") + "|layername=stream_lines", "digits", "ogr")
    if not digits.isValid():
        fail("QGIS cannot open digits.gpkg")
    check_style(digits, "SMOLT", table(os.path.join(folder, "out", "digits.dbf")), QgsExpression,
                QgsExpressionContext)
    check_with_qgis.layers = [layer, digits]
    # The application outlives everything it made: exitQgis() with layers
    # still referenced crashes.
    check_with_qgis.app = app


def check_unmatched_lines(folder, cohoreport, report):
    """A line whose arc has no result: its fields empty, a note."""
    layer = os.path.join(folder, "out", "lines.geojson")
    subprocess.run(["ogr2ogr", "-f", "GeoJSON", layer, os.path.join(folder, "examples", "streams.shp")],
                   check=True, capture_output=True)
    with open(layer) as f:
        lines = json.load(f)
    extra = json.loads(json.dumps(lines["features"][0]))
    extra["properties"]["ARC_ID"] = 999999
    lines["features"].append(extra)
    with open(layer, "w") as f:
        json.dump(lines, f)
    run(folder, cohoreport, *report, "-l", "out/lines.geojson", "-g", "out/extra.gpkg",
        expect_err="cohoreport: note: 1 stream lines have no per-arc result: their result fields in "
                   "\"out/extra.gpkg\" are empty\n")
    rows = ogrinfo_rows(os.path.join(folder, "out", "extra.gpkg"),
                        "SELECT ARC_ID, SMOLT FROM stream_lines WHERE SMOLT IS NULL")
    if [r["ARC_ID"] for r in rows] != ["999999"]:
        fail("lines with empty results: %s" % rows)


def main():
    with_qgis = qgis_available()
    if not with_qgis and os.path.exists("/usr/bin/python3") and not os.environ.get("COHO_SYSTEM_PYTHON"):
        # QGIS's bindings belong to the system's Python.
        probe = subprocess.run(["/usr/bin/python3", "-c", "import qgis.core"], capture_output=True)
        if probe.returncode == 0:
            os.environ["COHO_SYSTEM_PYTHON"] = "1"
            os.execv("/usr/bin/python3", ["/usr/bin/python3", os.path.abspath(__file__)] + sys.argv[1:])
    with_gdal = shutil.which("ogrinfo") is not None and shutil.which("ogr2ogr") is not None
    for client, present in (("QGIS (python3-qgis)", with_qgis), ("GDAL (gdal-bin)", with_gdal)):
        if not present and REQUIRED:
            fail("%s is missing and COHO_REQUIRE_PEERS=1" % client)
    if not with_qgis and not with_gdal:
        print("neither QGIS nor GDAL's tools are installed: skipped")
        sys.exit(SKIP)

    args = sys.argv[1:]
    screenshot = None
    if "--screenshot" in args:
        at = args.index("--screenshot")
        screenshot = os.path.abspath(args[at + 1])
        del args[at:at + 2]
    reachcap, spawnrun, cohoreport, cohosweep, examples = (os.path.abspath(a) for a in args)
    with tempfile.TemporaryDirectory(prefix="coho-gpkg-") as folder:
        os.mkdir(os.path.join(folder, "examples"))
        os.mkdir(os.path.join(folder, "out"))
        for name in ("geomorphology.dbf", "habitat_params.dbf", "topology.dbf", "coho_params.dbf",
                     "streams.shp", "streams.shx", "streams.dbf", "streams.prj"):
            shutil.copy(os.path.join(examples, name), os.path.join(folder, "examples", name))
        run(folder, reachcap, "-i", "examples/geomorphology.dbf", "-o", "out/habitat.dbf",
            "-p", "examples/habitat_params.dbf")
        run(folder, spawnrun, "-t", "examples/topology.dbf", "-i", "out/habitat.dbf", "-o", "out/population.dbf",
            "-s", "out/cycles.dbf", "-p", "examples/coho_params.dbf")
        run(folder, cohosweep, "-t", "examples/topology.dbf", "-g", "examples/geomorphology.dbf",
            "-c", "examples/habitat_params.dbf", "-p", "examples/coho_params.dbf",
            "-o", "out/oat.dbf", "-a", "out/sensitivity.dbf", quiet=False)
        report = ["-s", "out/cycles.dbf", "-o", "out/population.dbf", "-t", "examples/topology.dbf"]
        run(folder, cohoreport, *report, "-l", "examples/streams.shp", "-i", "out/habitat.dbf",
            "-x", "out/oat.dbf", "-e", "out/sensitivity.dbf", "-g", "out/results.gpkg")
        population = table(os.path.join(folder, "out", "population.dbf"))
        # A per-arc table whose SMOLT has nine significant digits.
        write_dbf(os.path.join(folder, "out", "digits.dbf"), [("ARC_ID", "N", 12, 0), ("SMOLT", "N", 20, 9)],
                  [["%d" % arc, "%.9f" % (1.23456789 + 0.00123456789 * i)]
                   for i, arc in enumerate(sorted(population))])
        run(folder, cohoreport, "-s", "out/cycles.dbf", "-o", "out/digits.dbf", "-t", "examples/topology.dbf",
            "-l", "examples/streams.shp", "-g", "out/digits.gpkg")
        habitat = table(os.path.join(folder, "out", "habitat.dbf"))
        if with_gdal:
            check_with_ogrinfo(folder, population, habitat)
            check_unmatched_lines(folder, cohoreport, report)
        if with_qgis:
            check_with_qgis(folder, population, habitat, screenshot)
    # A part that did not run makes the whole test skipped (ctest's summary
    # says so), though the other part passed.
    missing = [name for name, present in (("QGIS", with_qgis), ("GDAL's tools", with_gdal)) if not present]
    if missing:
        print("the parts with %s skipped: not installed" % " and ".join(missing))
        sys.exit(SKIP)
    print("ok")


if __name__ == "__main__":
    main()
