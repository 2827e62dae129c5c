#!/usr/bin/env python3
"""The "Coho models" QGIS plugin, headless, on the example basin.

    plugin_test.py PLUGIN_DIR EXAMPLES_DIR PROJECT_VERSION PROGRAM...

PROGRAM: the built netbuild, cohocheck, reachcap, spawnrun, cohosweep,
cohoreport, cohoplan, cohorisk and dbfmake (which makes the test's small
tables), put in a folder of their own that the provider's setting names.
- metadata.txt holds what QGIS's plugin conventions ask, its version the
  project's, and the icon it names exists; QGIS's plugin loader finds,
  starts and unloads the plugin;
- every algorithm runs on the example basin (the example lines for
  netbuild), and each table it writes equals byte for byte, the date in the
  dBase header aside, the table the same program writes run from the shell
  with the same command line; what cohocheck prints is the algorithm's
  report; the GeoPackages are loaded into the project;
- the results map loads with its stored style, and the rendered map holds
  the colour of every class a line falls in;
- the shipped model runs end to end on the example lines and its results
  map loads with the stored style;
- a cancelled run (the feedback cancelled at the first progress line)
  leaves the destination folder as it was;
- a bad input fails the algorithm with the program's own message.
Exit 77 (skipped) when QGIS's Python bindings are missing, a failure with
COHO_REQUIRE_PEERS=1 (as in CI).
"""
import filecmp
import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
REQUIRED = os.environ.get("COHO_REQUIRE_PEERS") == "1"
# The shipped model, by its name.
MODEL = "coho:From a stream layer to a results map"


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def reexec_with_system_python():
    """QGIS's bindings belong to the system's Python."""
    try:
        import qgis.core  # noqa: F401
        return
    except ImportError:
        pass
    if os.path.exists("/usr/bin/python3") and not os.environ.get("COHO_SYSTEM_PYTHON"):
        probe = subprocess.run(["/usr/bin/python3", "-c", "import qgis.core"], capture_output=True)
        if probe.returncode == 0:
            os.environ["COHO_SYSTEM_PYTHON"] = "1"
            os.execv("/usr/bin/python3", ["/usr/bin/python3", os.path.abspath(__file__)] + sys.argv[1:])
    if REQUIRED:
        fail("QGIS (python3-qgis) is missing and COHO_REQUIRE_PEERS=1")
    print("QGIS's Python bindings (python3-qgis) are not installed: skipped")
    sys.exit(SKIP)


def check_metadata(plugin, version):
    import configparser
    metadata = configparser.ConfigParser()
    metadata.read(os.path.join(plugin, "metadata.txt"))
    general = metadata["general"]
    for key in ("name", "qgisMinimumVersion", "description", "about", "version", "author", "email",
                "icon"):
        if not general.get(key):
            fail("metadata.txt has no %s" % key)
    if general["version"] != version:
        fail("metadata.txt: version %s, the project's %s" % (general["version"], version))
    if general["name"] != "Coho models":
        fail("metadata.txt: name %r" % general["name"])
    if not os.path.isfile(os.path.join(plugin, general["icon"])):
        fail("metadata.txt names the icon %s, which is not there" % general["icon"])


def read(path):
    with open(path, "rb") as f:
        return f.read()


def dbf_without_date(path):
    with open(path, "rb") as f:
        data = bytearray(f.read())
    data[1:4] = b"\0\0\0"
    return bytes(data)


def shell(*args):
    result = subprocess.run(args, capture_output=True, text=True)
    if result.returncode != 0:
        fail("%s: status %d\n%s" % (" ".join(args), result.returncode, result.stderr))
    return result.stdout


class Harness:
    def __init__(self, folder, programs, examples):
        self.folder, self.programs, self.examples = folder, programs, examples

    def example(self, name):
        return os.path.join(self.examples, name)

    def out(self, name):
        return os.path.join(self.folder, "out", name)

    def same_as_shell(self, algorithm, parameters, command, results, printed=None):
        """Runs command (the program's name first) from the shell, keeps
        the results named (paths), removes them, runs the algorithm with
        parameters, and compares."""
        import processing
        from qgis.core import QgsProcessingContext, QgsProcessingFeedback, QgsProject
        stdout = shell(os.path.join(self.programs, command[0]), *command[1:])
        expected = {}
        for path in results:
            expected[path] = dbf_without_date(path) if path.endswith(".dbf") else read(path)
            os.remove(path)
        context = QgsProcessingContext()
        context.setProject(QgsProject.instance())
        outputs = processing.run("coho:" + algorithm, parameters, feedback=QgsProcessingFeedback(),
                                 context=context)
        for path, want in expected.items():
            if not os.path.exists(path):
                fail("%s: no %s" % (algorithm, path))
            got = dbf_without_date(path) if path.endswith(".dbf") else read(path)
            if got != want:
                fail("%s: %s differs from the shell's" % (algorithm, os.path.basename(path)))
        if printed is not None and outputs.get("REPORT", "") != stdout.rstrip("\n"):
            fail("%s: the report %r, the shell's %r" % (algorithm, outputs.get("REPORT"), stdout))
        return outputs, context


def run_every_algorithm(h):
    ex, out = h.example, h.out
    # Network: the example lines have no slope field, so one slope (-S).
    topo, geo, oriented, findings = out("topo.dbf"), out("geo.dbf"), out("oriented.gpkg"), out("findings.gpkg")
    outputs, context = h.same_as_shell("buildnetwork", {
        "LINES": ex("streams.shp"), "ID_FIELD": "ARC_ID", "SLOPE": 0.005,
        "COEFFICIENTS": ex("channel_coefficients.dbf"), "TOPOLOGY": topo, "GEOMORPHOLOGY": geo,
        "ORIENTED": oriented, "FINDINGS": findings,
    }, ["netbuild", "-l", ex("streams.shp"), "-k", "ARC_ID", "-S", "0.005", "-c",
        ex("channel_coefficients.dbf"), "-t", topo, "-g", geo, "-o", oriented, "-f", findings],
        [topo, geo], printed=True)
    loaded = {d.name for d in context.layersToLoadOnCompletion().values()}
    for name in ("topo", "geo", "oriented", "findings"):
        if name not in loaded:
            fail("buildnetwork: %s is not loaded into the project (%s)" % (name, sorted(loaded)))

    # The same lines as a layer that is no file (a memory layer): saved to a
    # temporary file for netbuild, the same tables.
    import processing
    from qgis.core import QgsFeatureRequest, QgsProcessingFeedback, QgsVectorLayer
    lines = QgsVectorLayer(ex("streams.shp"), "streams", "ogr")
    memory = lines.materialize(QgsFeatureRequest())
    if memory.dataProvider().name() != "memory" or memory.featureCount() != lines.featureCount():
        fail("no memory copy of the example lines")
    memory_topo, memory_geo = out("memory_topo.dbf"), out("memory_geo.dbf")
    processing.run("coho:buildnetwork", {
        "LINES": memory, "ID_FIELD": "ARC_ID", "SLOPE": 0.005,
        "COEFFICIENTS": ex("channel_coefficients.dbf"), "TOPOLOGY": memory_topo,
        "GEOMORPHOLOGY": memory_geo, "ORIENTED": out("memory_oriented.gpkg"),
    }, feedback=QgsProcessingFeedback())
    from qgis.core import QgsProcessingUtils
    left = [n for n in os.listdir(QgsProcessingUtils.tempFolder()) if n.endswith(".gpkg")]
    if left:
        fail("buildnetwork on a memory layer left its temporary copy: %s" % left)
    for got, want in ((memory_topo, topo), (memory_geo, geo)):
        if dbf_without_date(got) != dbf_without_date(want):
            fail("buildnetwork on a memory layer: %s differs" % os.path.basename(got))

    habitat = out("habitat.dbf")
    h.same_as_shell("habitatcapacity", {
        "GEOMORPHOLOGY": ex("geomorphology.dbf"), "HABITAT_PARAMETERS": [ex("habitat_params.dbf")],
        "HABITAT": habitat,
    }, ["reachcap", "-i", ex("geomorphology.dbf"), "-o", habitat, "-p", ex("habitat_params.dbf")],
        [habitat])
    per_arc, cycles = out("population.dbf"), out("cycles.dbf")
    h.same_as_shell("lifecycle", {
        "TOPOLOGY": ex("topology.dbf"), "HABITAT": habitat,
        "POPULATION_PARAMETERS": [ex("coho_params.dbf")], "PER_ARC": per_arc, "CYCLES": cycles,
    }, ["spawnrun", "-t", ex("topology.dbf"), "-i", habitat, "-o", per_arc, "-s", cycles,
        "-p", ex("coho_params.dbf")], [per_arc, cycles])

    run_planning_and_risk(h, habitat)

    flags = out("flags.dbf")
    h.same_as_shell("checkhabitatinputs", {
        "FLAGS": flags, "GEOMORPHOLOGY": ex("geomorphology.dbf"),
        "HABITAT_PARAMETERS": [ex("habitat_params.dbf")], "HABITAT": out("checked_habitat.dbf"),
    }, ["cohocheck", "-f", flags, "reachcap", "-i", ex("geomorphology.dbf"), "-p",
        ex("habitat_params.dbf"), "-o", out("checked_habitat.dbf")], [flags], printed=True)
    h.same_as_shell("checklifecycleinputs", {
        "FLAGS": flags, "TOPOLOGY": ex("topology.dbf"), "HABITAT": habitat,
        "POPULATION_PARAMETERS": [ex("coho_params.dbf")], "PER_ARC": out("checked_pop.dbf"),
        "CYCLES": out("checked_cycles.dbf"),
    }, ["cohocheck", "-f", flags, "spawnrun", "-t", ex("topology.dbf"), "-i", habitat, "-p",
        ex("coho_params.dbf"), "-o", out("checked_pop.dbf"), "-s", out("checked_cycles.dbf")],
        [flags], printed=True)

    basin = {"TOPOLOGY": ex("topology.dbf"), "GEOMORPHOLOGY": ex("geomorphology.dbf"),
             "HABITAT_PARAMETERS": [ex("habitat_params.dbf")],
             "POPULATION_PARAMETERS": [ex("coho_params.dbf")], "THREADS": 2}
    basin_args = ["-t", ex("topology.dbf"), "-g", ex("geomorphology.dbf"), "-c", ex("habitat_params.dbf"),
                  "-p", ex("coho_params.dbf"), "-j", "2"]
    summary, scenarios = out("summary.dbf"), out("scenarios_run.dbf")
    h.same_as_shell("scenarios", dict(basin, SCENARIOS=ex("scenarios.dbf"), SUMMARY=summary,
                                      SCENARIO_TABLE=scenarios),
                    ["cohosweep", *basin_args, "-x", ex("scenarios.dbf"), "-o", summary, "-w", scenarios],
                    [summary, scenarios])
    oat, sensitivity = out("oat.dbf"), out("sensitivity.dbf")
    h.same_as_shell("sensitivity", dict(basin, SENSITIVITY=sensitivity, SUMMARY=oat),
                    ["cohosweep", *basin_args, "-a", sensitivity, "-o", oat], [oat, sensitivity],
                    printed=True)
    draws = out("draws.dbf")
    h.same_as_shell("randomscenarios", dict(basin, DRAWS=20, RANGES=ex("ranges.dbf"), SEED=7, LATIN=True,
                                            SUMMARY=draws),
                    ["cohosweep", *basin_args, "-m", "20", "-r", ex("ranges.dbf"), "-s", "7", "-l",
                     "-o", draws], [draws])

    tables = {"CYCLES": cycles, "PER_ARC": per_arc, "TOPOLOGY": ex("topology.dbf"),
              "LINES": ex("streams.shp"), "HABITAT": habitat, "SWEEP": oat, "SENSITIVITY": sensitivity}
    table_args = ["-s", cycles, "-o", per_arc, "-t", ex("topology.dbf"), "-l", ex("streams.shp"),
                  "-i", habitat, "-x", oat, "-e", sensitivity]
    page = out("report.html")
    h.same_as_shell("reportpage", dict(tables, REPORT=page, OPEN_REPORT=True),
                    ["cohoreport", *table_args, "-r", page], [page])
    # Opened in "the browser": the script BROWSER names, which notes the page.
    with open(os.path.join(h.folder, "opened.txt")) as f:
        if f.read().strip() != "file://" + page:
            fail("the report page opened is not %s" % page)
    results = out("results.gpkg")
    outputs, context = h.same_as_shell("resultsmap", dict(tables, RESULTS=results),
                                       ["cohoreport", *table_args, "-g", results], [])
    return results, context


def make_table(h, name, csv):
    """A small table made with dbfmake from CSV text."""
    path = os.path.join(h.folder, name)
    with open(path + ".csv", "w") as f:
        f.write(csv)
    shell(os.path.join(h.programs, "dbfmake"), "-i", path + ".csv", "-o", path + ".dbf")
    return path + ".dbf"


def run_planning_and_risk(h, habitat):
    """cohoplan's three modes and cohorisk on the example basin, with a
    barrier halfway passable on arc 3 and three actions (the culvert fixed,
    twice the winter habitat on arc 5, half as much spawning capacity again
    on arc 2)."""
    ex, out = h.example, h.out
    barriers = make_table(h, "barriers", "ARC_ID,PASSAGE\n3,0.5\n")
    actions = make_table(h, "actions", "ACTION,ARC_ID,FIELD,FACTOR,VALUE,COST\n"
                         "culvert,3,PASSAGE,,1,100\nwinter,5,WINTER0_KL,2,,250\n"
                         "spawn,2,SPAWNER_KL,1.5,,80\n")
    environment = make_table(h, "environment", "NAME,SIGMA,RHO\nocean_survival,0.5,0.3\n")
    basin = {"TOPOLOGY": ex("topology.dbf"), "HABITAT": habitat,
             "POPULATION_PARAMETERS": [ex("coho_params.dbf")]}
    basin_args = ["-t", ex("topology.dbf"), "-i", habitat, "-p", ex("coho_params.dbf")]

    values, value_summary = out("values.dbf"), out("value_summary.dbf")
    h.same_as_shell("reachvalues", dict(basin, BARRIERS=barriers, TOTAL=3, VALUES=values,
                                        SUMMARY=value_summary),
                    ["cohoplan", "value", *basin_args, "-b", barriers, "-y", "SMOLT", "-o", values,
                     "-s", value_summary], [values, value_summary])
    # Left as it is, the total is SPAWNER, as cohoplan's own default.
    h.same_as_shell("reachvalues", dict(basin, VALUES=values),
                    ["cohoplan", "value", *basin_args, "-o", values], [values])
    per_arc, cycles = out("barrier_pop.dbf"), out("barrier_cycles.dbf")
    h.same_as_shell("runwithbarriers", dict(basin, BARRIERS=barriers, PER_ARC=per_arc,
                                            CYCLES=cycles),
                    ["cohoplan", "run", *basin_args, "-b", barriers, "-o", per_arc, "-s", cycles],
                    [per_arc, cycles])
    alone, plan, frontier = out("actions_out.dbf"), out("plan.dbf"), out("frontier.dbf")
    plan_habitat, plan_barriers = out("plan_habitat.dbf"), out("plan_barriers.dbf")
    outputs, context = h.same_as_shell("restorationactions", dict(
        basin, BARRIERS=barriers, ACTIONS=actions, THREADS=2, ACTIONS_OUT=alone, BUDGET=300,
        PLAN=plan, FRONTIER_STEPS=4, FRONTIER=frontier, PLAN_HABITAT=plan_habitat,
        PLAN_BARRIERS=plan_barriers),
        ["cohoplan", "actions", *basin_args, "-b", barriers, "-a", actions, "-j", "2", "-o", alone,
         "-B", "300", "-P", plan, "-F", "4", frontier, "-h", plan_habitat, "-w", plan_barriers],
        [alone, plan, frontier, plan_habitat, plan_barriers])
    loaded = {d.name for d in context.layersToLoadOnCompletion().values()}
    for name in ("actions_out", "plan", "frontier", "plan_habitat", "plan_barriers"):
        if name not in loaded:
            fail("restorationactions: %s is not loaded as a table (%s)" % (name, sorted(loaded)))

    risk, draws = out("risk.dbf"), out("draws.dbf")
    h.same_as_shell("quasiextinction", dict(basin, ENVIRONMENT=environment, REPLICATES=50,
                                            SEED=7, THRESHOLD=500, DEMOGRAPHIC=True, THREADS=2,
                                            RISK=risk, DRAWS=draws),
                    ["cohorisk", *basin_args, "-e", environment, "-n", "50", "-s", "7", "-q",
                     "500", "-D", "-j", "2", "-o", risk, "-w", draws], [risk, draws])
    # A seed beyond QGIS's whole numbers is refused, never wrapped into another.
    import processing
    from qgis.core import QgsProcessingException, QgsProcessingFeedback
    os.remove(risk)
    try:
        processing.run("coho:quasiextinction", dict(basin, ENVIRONMENT=environment, REPLICATES=5,
                                                    SEED=2**31, THRESHOLD=500, RISK=risk),
                       feedback=QgsProcessingFeedback())
        fail("quasiextinction ran with the seed 2^31")
    except QgsProcessingException:
        pass
    if os.path.exists(risk):
        fail("quasiextinction with a seed refused wrote %s" % risk)
    # The habitat from the geomorphology and its parameters, as reachcap
    # would make it: the same risk.
    h.same_as_shell("quasiextinction", {
        "TOPOLOGY": ex("topology.dbf"), "GEOMORPHOLOGY": ex("geomorphology.dbf"),
        "HABITAT_PARAMETERS": [ex("habitat_params.dbf")],
        "POPULATION_PARAMETERS": [ex("coho_params.dbf")], "ENVIRONMENT": environment,
        "REPLICATES": 20, "SEED": 3, "THRESHOLD": 500, "CYCLES": 5, "RISK": risk},
        ["cohorisk", "-t", ex("topology.dbf"), "-g", ex("geomorphology.dbf"), "-c",
         ex("habitat_params.dbf"), "-p", ex("coho_params.dbf"), "-e", environment, "-n", "20",
         "-s", "3", "-q", "500", "-C", "5", "-o", risk], [risk])


def results_layer(context, gpkg):
    for layer_id, details in context.layersToLoadOnCompletion().items():
        layer = context.getMapLayer(layer_id)
        if layer is not None and layer.source().startswith(gpkg) and "stream_lines" in layer.source():
            return layer
    fail("the results map of %s is not loaded (%s)" % (gpkg, [d.name for d in context.layersToLoadOnCompletion().values()]))


def check_map(layer, png):
    """The stored style, SMOLT's, and on the rendered map the colour of every
    class some line falls in."""
    from qgis.core import (QgsExpression, QgsExpressionContext, QgsExpressionContextUtils, QgsMapRendererSequentialJob,
                           QgsMapSettings)
    from qgis.PyQt.QtCore import QSize
    from qgis.PyQt.QtGui import QColor, QImage
    renderer = layer.renderer()
    if renderer.type() != "RuleRenderer":
        fail("the results map loads with a %s, not the stored style" % renderer.type())
    rules = renderer.rootRule().children()
    if not rules or "SMOLT" not in rules[0].filterExpression():
        fail("the results map's style is not SMOLT's: %s" % [r.filterExpression() for r in rules])
    context = QgsExpressionContext()
    context.appendScope(QgsExpressionContextUtils.layerScope(layer))
    used = set()
    for feature in layer.getFeatures():
        context.setFeature(feature)
        for k, rule in enumerate(rules):
            if rule.isElse() or QgsExpression(rule.filterExpression()).evaluate(context):
                used.add(k)
                break
    if not used:
        fail("no line falls in a class of the results map")
    settings = QgsMapSettings()
    settings.setLayers([layer])
    settings.setDestinationCrs(layer.crs())
    settings.setExtent(layer.extent())
    settings.setOutputSize(QSize(600, 450))
    settings.setBackgroundColor(QColor(255, 255, 255))
    settings.setFlag(QgsMapSettings.Antialiasing, False)
    job = QgsMapRendererSequentialJob(settings)
    job.start()
    job.waitForFinished()
    image = job.renderedImage().convertToFormat(QImage.Format_RGB32)
    image.save(png)
    pixels = {image.pixel(x, y) & 0xFFFFFF for y in range(image.height()) for x in range(image.width())}
    for k in sorted(used):
        colour = QColor(rules[k].symbol().color())
        if colour.rgb() & 0xFFFFFF not in pixels:
            fail("class %d's colour %s is not on the rendered map" % (k, colour.name()))
    return used


def run_model(h):
    import processing
    from qgis.core import QgsProcessingContext, QgsProcessingFeedback, QgsProject
    context = QgsProcessingContext()
    context.setProject(QgsProject.instance())
    results = h.out("model_results.gpkg")
    outputs = processing.run(MODEL, {
        "streams": h.example("streams.shp"), "id_field": "ARC_ID", "slope": 0.005,
        "coefficients": h.example("channel_coefficients.dbf"),
        "habitat_parameters": [h.example("habitat_params.dbf")],
        "population_parameters": [h.example("coho_params.dbf")],
        "Results on the map:Results map": results,
    }, feedback=QgsProcessingFeedback(), context=context)
    if not os.path.exists(results):
        fail("the model wrote no results map: %s" % outputs)
    return results, context


def check_cancel(h):
    """The feedback cancelled at the first progress line: the earlier
    summary stays, no other file appears."""
    import processing
    from qgis.core import QgsProcessingContext, QgsProcessingException, QgsProcessingFeedback
    folder = os.path.join(h.folder, "cancel")
    os.mkdir(folder)
    summary = os.path.join(folder, "summary.dbf")
    shutil.copy(h.example("scenarios.dbf"), summary)
    before = sorted(os.listdir(folder))
    feedback = QgsProcessingFeedback()
    feedback.progressChanged.connect(lambda _: feedback.cancel())
    try:
        processing.run("coho:randomscenarios", {
            "TOPOLOGY": h.example("topology.dbf"), "GEOMORPHOLOGY": h.example("geomorphology.dbf"),
            "HABITAT_PARAMETERS": [h.example("habitat_params.dbf")],
            "POPULATION_PARAMETERS": [h.example("coho_params.dbf")], "THREADS": 1,
            "DRAWS": 2000000, "RANGES": h.example("ranges.dbf"), "SEED": 3, "SUMMARY": summary,
        }, feedback=feedback, context=QgsProcessingContext())
        fail("a cancelled run succeeded")
    except QgsProcessingException as e:
        if "cancelled" not in str(e):
            fail("a cancelled run: %s" % e)
    if not feedback.isCanceled():
        fail("the run ended before its first progress line")
    if sorted(os.listdir(folder)) != before:
        fail("a cancelled run left %s" % sorted(os.listdir(folder)))
    if not filecmp.cmp(summary, h.example("scenarios.dbf"), shallow=False):
        fail("a cancelled run changed the earlier summary")


def check_bad_input(h):
    """A file that is no dBase table: the algorithm fails with reachcap's own
    lines, as the shell shows them."""
    import processing
    from qgis.core import QgsProcessingContext, QgsProcessingException, QgsProcessingFeedback
    bad = os.path.join(h.folder, "bad.dbf")
    with open(bad, "w") as f:
        f.write("ARC_ID,LENGTH\n1,2\n")
    habitat = h.out("bad_habitat.dbf")
    shell_run = subprocess.run([os.path.join(h.programs, "reachcap"), "-i", bad, "-o", habitat, "-p",
                                h.example("habitat_params.dbf")], capture_output=True, text=True)
    if shell_run.returncode != 1 or not shell_run.stderr:
        fail("reachcap on a bad table: status %d" % shell_run.returncode)
    try:
        processing.run("coho:habitatcapacity", {"GEOMORPHOLOGY": bad,
                                                "HABITAT_PARAMETERS": [h.example("habitat_params.dbf")],
                                                "HABITAT": habitat},
                       feedback=QgsProcessingFeedback(), context=QgsProcessingContext())
        fail("a bad input succeeded")
    except QgsProcessingException as e:
        if str(e) != shell_run.stderr.rstrip("\n"):
            fail("a bad input fails with %r, reachcap's lines %r" % (str(e), shell_run.stderr))
    if os.path.exists(habitat):
        fail("a failed run left %s" % habitat)


def check_help(h):
    from qgis.core import QgsApplication
    registry = QgsApplication.processingRegistry()
    provider = registry.providerById("coho")
    groups = {a.group() for a in provider.algorithms()}
    if not {"Network", "Habitat and population", "Planning and risk", "Results"} <= groups:
        fail("groups: %s" % groups)
    for name in ("reachvalues", "runwithbarriers", "restorationactions", "quasiextinction"):
        algorithm = registry.algorithmById("coho:" + name)
        if algorithm is None or algorithm.group() != "Planning and risk":
            fail("coho:%s is not in Planning and risk" % name)
    if registry.algorithmById(MODEL) is None:
        fail("the provider has no model %s: %s" % (MODEL, [a.id() for a in provider.algorithms()]))
    for algorithm in provider.algorithms():
        if algorithm.id() == MODEL:
            continue
        if not algorithm.shortHelpString() or "<p></p>" == algorithm.shortHelpString()[-7:]:
            fail("%s has no help" % algorithm.id())
        for parameter in algorithm.parameterDefinitions():
            if parameter.name() != "OPEN_REPORT" and not parameter.help():
                fail("%s: %s has no help from the manual" % (algorithm.id(), parameter.name()))
    # The manual's own words, not the plugin's.
    spawnrun = registry.algorithmById("coho:lifecycle")
    text = subprocess.run([os.path.join(h.programs, "spawnrun"), "--help"], capture_output=True,
                          text=True).stdout
    first = spawnrun.parameterDefinition("TOPOLOGY").help().split(": ", 1)[1].split()[:4]
    if " ".join(first) not in " ".join(text.split()):
        fail("the help of -t is not spawnrun's: %s" % first)


def main():
    reexec_with_system_python()
    plugin, examples, version, *programs = (os.path.abspath(a) if i != 2 else a
                                             for i, a in enumerate(sys.argv[1:]))
    check_metadata(plugin, version)
    with tempfile.TemporaryDirectory(prefix="coho-plugin-") as folder:
        os.mkdir(os.path.join(folder, "out"))
        bin_folder = os.path.join(folder, "bin")
        os.mkdir(bin_folder)
        for program in programs:
            os.symlink(program, os.path.join(bin_folder, os.path.basename(program)))
        os.environ["QT_QPA_PLATFORM"] = "offscreen"
        # The browser the report page opens in: a script that notes the page.
        browser = os.path.join(folder, "browser")
        with open(browser, "w") as f:
            f.write('#!/bin/sh\necho "$1" > "%s"\n' % os.path.join(folder, "opened.txt"))
        os.chmod(browser, 0o755)
        os.environ["BROWSER"] = browser
        # QGIS keeps its runtime files and settings in the test's folder.
        os.environ["XDG_RUNTIME_DIR"] = os.path.join(folder, "qgis-runtime")
        os.makedirs(os.environ["XDG_RUNTIME_DIR"], mode=0o700)
        os.makedirs(os.path.join(folder, "qgis"))
        os.environ["QGIS_AUTH_DB_DIR_PATH"] = os.path.join(folder, "qgis")
        os.environ["QGIS_CUSTOM_CONFIG_PATH"] = os.path.join(folder, "qgis")
        from qgis.core import QgsApplication
        app = QgsApplication([], False, os.path.join(folder, "qgis-settings"))
        app.initQgis()
        sys.path.insert(0, "/usr/share/qgis/python/plugins")
        sys.path.insert(0, os.path.dirname(plugin))
        from processing.core.Processing import Processing
        Processing.initialize()
        from processing.core.ProcessingConfig import ProcessingConfig
        # Found, read and started as QGIS does with the plugins of its
        # folders, by its metadata.txt.
        import qgis.utils
        name = os.path.basename(plugin)
        qgis.utils.plugin_paths.insert(0, os.path.dirname(plugin))
        qgis.utils.updateAvailablePlugins()
        if name not in qgis.utils.available_plugins:
            fail("QGIS does not find the plugin in %s" % os.path.dirname(plugin))
        if qgis.utils.pluginMetadata(name, "version") != version:
            fail("QGIS reads the version %s" % qgis.utils.pluginMetadata(name, "version"))
        if not qgis.utils.loadPlugin(name) or not qgis.utils.startProcessingPlugin(name):
            fail("QGIS cannot start the plugin")
        ProcessingConfig.setSettingValue("COHO_MODELS_FOLDER", bin_folder)
        QgsApplication.processingRegistry().providerById("coho").refreshAlgorithms()
        h = Harness(folder, bin_folder, examples)

        check_help(h)
        results, context = run_every_algorithm(h)
        used = check_map(results_layer(context, results), os.path.join(folder, "results.png"))
        if len(used) < 3:
            fail("the example's results map shows %d classes" % len(used))
        model_results, context = run_model(h)
        check_map(results_layer(context, model_results), os.path.join(folder, "model.png"))
        check_cancel(h)
        check_bad_input(h)
        qgis.utils.unloadPlugin(name)
        if QgsApplication.processingRegistry().providerById("coho") is not None:
            fail("the provider stays after the plugin is unloaded")
        app.exitQgis()
    print("ok")


if __name__ == "__main__":
    main()
