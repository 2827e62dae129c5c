"""One Processing algorithm per program and mode, built from a description:
the program, its words for the modeller, and its options, each with the
QGIS widget that fits. Help texts come from the program's manual (--help).

A new program is one more Tool(...) in TOOLS below.
"""
import html
import os
import webbrowser

from qgis.core import (QgsProcessing, QgsProcessingAlgorithm, QgsProcessingContext,
                       QgsProcessingException, QgsProcessingOutputString,
                       QgsProcessingParameterBoolean, QgsProcessingParameterEnum,
                       QgsProcessingParameterFeatureSource,
                       QgsProcessingParameterField, QgsProcessingParameterFile,
                       QgsProcessingParameterFileDestination,
                       QgsProcessingParameterMultipleLayers, QgsProcessingParameterNumber,
                       QgsProcessingParameterRasterLayer,
                       QgsProcessingParameterString, QgsProcessingUtils, QgsProject,
                       QgsVectorLayer)

from . import tools

DBF = "dBase table (*.dbf)"
GPKG = "GeoPackage (*.gpkg)"
HTML = "HTML page (*.html)"


class Option:
    """One option of a command line. name: the parameter's name; option:
    "-t"; label: the modeller's words; manual: where its help is when the
    program's manual has no entry for it, (program, entry or subsection)."""
    optional = False
    manual = None

    def __init__(self, name, option, label, optional=False):
        self.name, self.option, self.label, self.optional = name, option, label, optional

    def definitions(self):
        return []

    def arguments(self, algorithm, parameters, context, feedback):
        return []


class InputFile(Option):
    def __init__(self, name, option, label, extension="dbf", optional=False):
        super().__init__(name, option, label, optional)
        self.extension = extension

    def definitions(self):
        return [QgsProcessingParameterFile(self.name, self.label, extension=self.extension,
                                           optional=self.optional)]

    def arguments(self, algorithm, parameters, context, feedback):
        path = algorithm.parameterAsFile(parameters, self.name, context)
        return [self.option, path] if path else []


class InputFiles(InputFile):
    """Several files after one option, in the order given."""

    def definitions(self):
        return [QgsProcessingParameterMultipleLayers(self.name, self.label, QgsProcessing.TypeFile,
                                                     optional=self.optional)]

    def arguments(self, algorithm, parameters, context, feedback):
        value = parameters.get(self.name)
        paths = [value] if isinstance(value, str) else list(value or [])
        return [self.option] + [str(p) for p in paths] if paths else []


class StreamLines(Option):
    """A line layer: any layer QGIS has, its file when it is one the program
    reads, else saved to a temporary GeoPackage. layer_option: the option
    that names the layer in a file of several (netbuild's -y), None when the
    program reads a file's only layer."""

    def __init__(self, name, option, label, optional=False, layer_option="-y"):
        super().__init__(name, option, label, optional)
        self.layer_option = layer_option

    def definitions(self):
        return [QgsProcessingParameterFeatureSource(self.name, self.label,
                                                    [QgsProcessing.TypeVectorLine],
                                                    optional=self.optional)]

    def arguments(self, algorithm, parameters, context, feedback):
        if self.optional and not parameters.get(self.name):
            return []
        path = algorithm.parameterAsCompatibleSourceLayerPath(
            parameters, self.name, context, ["gpkg", "shp", "geojson", "fgb"], "gpkg", feedback)
        # A layer of a file that holds several: "file.gpkg|layername=rivers".
        path, _, options = path.partition("|")
        if os.path.abspath(path).startswith(os.path.abspath(QgsProcessingUtils.tempFolder())):
            algorithm.temporary.append(path)  # saved for the program: removed after the run
        layer = [o.split("=", 1)[1] for o in options.split("|") if o.startswith("layername=")]
        return [self.option, path] + ([self.layer_option, layer[0]]
                                      if layer and self.layer_option else [])


class Raster(Option):
    """A raster layer QGIS has, by its file (an elevation model)."""

    def definitions(self):
        return [QgsProcessingParameterRasterLayer(self.name, self.label, optional=self.optional)]

    def arguments(self, algorithm, parameters, context, feedback):
        layer = algorithm.parameterAsRasterLayer(parameters, self.name, context)
        return [self.option, layer.source()] if layer is not None else []


class Field(Option):
    def __init__(self, name, option, label, parent, numeric=False, optional=True):
        super().__init__(name, option, label, optional)
        self.parent, self.numeric = parent, numeric

    def definitions(self):
        kind = QgsProcessingParameterField.Numeric if self.numeric else QgsProcessingParameterField.Any
        return [QgsProcessingParameterField(self.name, self.label, parentLayerParameterName=self.parent,
                                            type=kind, optional=self.optional)]

    def arguments(self, algorithm, parameters, context, feedback):
        field = algorithm.parameterAsString(parameters, self.name, context)
        return [self.option, field] if field else []


class Number(Option):
    def __init__(self, name, option, label, default=None, minimum=None, maximum=None,
                 integer=False, optional=True):
        super().__init__(name, option, label, optional)
        self.default, self.minimum, self.maximum, self.integer = default, minimum, maximum, integer

    def definitions(self):
        kind = QgsProcessingParameterNumber.Integer if self.integer else QgsProcessingParameterNumber.Double
        p = QgsProcessingParameterNumber(self.name, self.label, kind, self.default, self.optional)
        if self.minimum is not None:
            p.setMinimum(self.minimum)
        if self.maximum is not None:
            p.setMaximum(self.maximum)
        return [p]

    def arguments(self, algorithm, parameters, context, feedback):
        if parameters.get(self.name) in (None, ""):
            return []
        if self.integer:
            return [self.option, str(algorithm.parameterAsInt(parameters, self.name, context))]
        return [self.option, repr(algorithm.parameterAsDouble(parameters, self.name, context))]


class Text(Option):
    """A value as typed: a filter, several numbers separated by spaces."""

    def __init__(self, name, option, label, default=None, several=False, optional=True):
        super().__init__(name, option, label, optional)
        self.default, self.several = default, several

    def definitions(self):
        return [QgsProcessingParameterString(self.name, self.label, self.default,
                                             optional=self.optional)]

    def arguments(self, algorithm, parameters, context, feedback):
        text = algorithm.parameterAsString(parameters, self.name, context)
        if not text:
            return []
        return [self.option] + (text.split() if self.several else [text])


class Choice(Option):
    """One of a few words (cohoplan's -y SMOLT), default: the word chosen
    unless the modeller picks another."""

    def __init__(self, name, option, label, choices, default=None, optional=True):
        super().__init__(name, option, label, optional)
        self.choices, self.default = list(choices), default

    def definitions(self):
        default = self.choices.index(self.default) if self.default in self.choices else None
        return [QgsProcessingParameterEnum(self.name, self.label, self.choices, False, default,
                                           self.optional)]

    def arguments(self, algorithm, parameters, context, feedback):
        if parameters.get(self.name) in (None, "") and self.default is None:
            return []
        return [self.option, self.choices[algorithm.parameterAsEnum(parameters, self.name,
                                                                    context)]]


class Flag(Option):
    def __init__(self, name, option, label):
        super().__init__(name, option, label, True)

    def definitions(self):
        return [QgsProcessingParameterBoolean(self.name, self.label, False)]

    def arguments(self, algorithm, parameters, context, feedback):
        return [self.option] if algorithm.parameterAsBool(parameters, self.name, context) else []


class Result(Option):
    """A file the program writes. load: "table" (a dBase table as a table
    layer), "layers" (every layer of a GeoPackage, with its default style),
    "page" (an HTML page, opened in the browser when asked), None."""

    def __init__(self, name, option, label, file_filter=DBF, load="table", optional=False):
        super().__init__(name, option, label, optional)
        self.file_filter, self.load = file_filter, load

    def definitions(self):
        p = QgsProcessingParameterFileDestination(self.name, self.label, self.file_filter,
                                                  optional=self.optional,
                                                  createByDefault=not self.optional)
        return [p]

    def path(self, algorithm, parameters, context):
        if self.optional and not parameters.get(self.name):
            return ""
        return algorithm.parameterAsFileOutput(parameters, self.name, context)

    def arguments(self, algorithm, parameters, context, feedback):
        path = self.path(algorithm, parameters, context)
        return [self.option, path] if path else []


class Steps(Result):
    """A result after a count, one option for both (cohoplan's -F steps
    frontier.dbf): given only when the file is."""

    def __init__(self, name, steps_name, option, label, steps_label, default, minimum, maximum):
        super().__init__(name, option, label, optional=True)
        self.steps = Number(steps_name, option, steps_label, default, minimum, maximum, True)

    def definitions(self):
        return self.steps.definitions() + super().definitions()

    def arguments(self, algorithm, parameters, context, feedback):
        path = self.path(algorithm, parameters, context)
        if not path:
            return []
        steps = algorithm.parameterAsInt(parameters, self.steps.name, context)
        return [self.option, str(steps), path]


def see(option, program, entry, mentions=False):
    """option, its help the manual's entry (or subsection) of program; with
    mentions, what program's description says of entry (an option)."""
    option.manual = (program, entry, mentions)
    return option


class Tool:
    """An algorithm: name (its id), label (its words), group, program,
    options; words: a subcommand (cohocheck's "reachcap", cohoplan's mode),
    after the options named in own and before the others; checks: the
    program whose options follow the words (cohocheck's), None; progress:
    the program takes --progress; report: what it prints is an output,
    REPORT."""

    def __init__(self, name, label, group, program, options, words=(), own=(), progress=False,
                 report=False, checks=None):
        self.name, self.label, self.group, self.program = name, label, group, program
        self.options, self.words, self.own = options, list(words), set(own)
        self.progress, self.report, self.checks = progress, report, checks


NETWORK, HABITAT, PLANNING, RESULTS = ("Network", "Habitat and population", "Planning and risk",
                                       "Results")


def reachcap_options():
    return [InputFile("GEOMORPHOLOGY", "-i", "Geomorphology table"),
            InputFiles("HABITAT_PARAMETERS", "-p", "Habitat parameter tables (the first wins)")]


def spawnrun_options():
    return [InputFile("TOPOLOGY", "-t", "Topology table"),
            InputFile("HABITAT", "-i", "Habitat table"),
            InputFiles("POPULATION_PARAMETERS", "-p", "Population parameter tables (the first wins)")]


def sweep_options():
    return [InputFile("TOPOLOGY", "-t", "Topology table"),
            InputFile("GEOMORPHOLOGY", "-g", "Geomorphology table"),
            InputFiles("HABITAT_PARAMETERS", "-c", "Habitat parameter tables"),
            InputFiles("POPULATION_PARAMETERS", "-p", "Population parameter tables"),
            Number("THREADS", "-j", "Threads (every processor when left empty)", None, 1, 1024, True),
            Result("SUMMARY", "-o", "Scenario summary")]


def plan_options():
    return [InputFile("TOPOLOGY", "-t", "Topology table"),
            InputFile("HABITAT", "-i", "Habitat table"),
            InputFiles("POPULATION_PARAMETERS", "-p",
                       "Population parameter tables (the first wins)"),
            InputFile("BARRIERS", "-b", "Barrier table (PASSAGE per arc)", optional=True)]


# The totals of the cycle table cohoplan's J may average (-y).
TOTALS = ["REDD", "FRY", "JUVENILE", "SMOLT", "PRODUCTION", "SPAWNER"]


def risk_options():
    return [see(InputFile("TOPOLOGY", "-t", "Topology table"), "spawnrun", "-t"),
            InputFile("HABITAT", "-i", "Habitat table (or the geomorphology and its parameters)",
                      optional=True),
            InputFile("GEOMORPHOLOGY", "-g", "Geomorphology table", optional=True),
            InputFiles("HABITAT_PARAMETERS", "-c", "Habitat parameter tables", optional=True),
            see(InputFiles("POPULATION_PARAMETERS", "-p",
                           "Population parameter tables (the first wins)"), "spawnrun", "-p"),
            see(InputFile("ENVIRONMENT", "-e", "Environment table (parameters drawn every cycle)"),
                "cohorisk", "The environment"),
            Number("REPLICATES", "-n", "Replicates", 1000, 1, 100000000, True, False),
            # QGIS's whole numbers are of 32 bits: a larger seed is refused,
            # not wrapped.
            Number("SEED", "-s", "Seed", 1, 0, 2**31 - 1, True, False),
            Number("THRESHOLD", "-q", "Quasi-extinction threshold (spawners)", None, 0.0,
                   optional=False),
            InputFile("SCENARIOS", "-x", "Scenario table", optional=True),
            Number("SPAWNERS", "-N", "First spawners (the settled population when left empty)",
                   None, 0.0),
            Number("CYCLES", "-C", "Cycles", 20, 1, 10000, True),
            Flag("DEMOGRAPHIC", "-D", "Demographic noise (Poisson spawners)"),
            InputFile("SERIES", "-S", "Observed series table", optional=True),
            Number("THREADS", "-j", "Threads (every processor when left empty)", None, 1, 1024,
                   True),
            Text("PART", "-k", "Part K/N of the scenarios"),
            see(Result("RISK", "-o", "Risk table"), "cohorisk", "risk.dbf"),
            Result("DRAWS", "-w", "Draws table", optional=True)]


def report_options():
    return [InputFile("CYCLES", "-s", "Cycle table (spawnrun -s)"),
            InputFile("PER_ARC", "-o", "Per-arc results (spawnrun -o)"),
            InputFile("TOPOLOGY", "-t", "Topology table"),
            StreamLines("LINES", "-l", "Stream lines (netbuild's oriented lines)", True, None),
            Field("NAME_FIELD", "-n", "Reach name field", "LINES"),
            InputFile("HABITAT", "-i", "Habitat table", optional=True),
            InputFile("SWEEP", "-x", "Scenario summary (cohosweep -o)", optional=True),
            InputFile("SENSITIVITY", "-e", "Sensitivity table (cohosweep -a)", optional=True)]


TOOLS = [
    Tool("buildnetwork", "Build the network from a stream layer", NETWORK, "netbuild", [
        StreamLines("LINES", "-l", "Stream lines"),
        Field("ID_FIELD", "-k", "Reach id field", "LINES", numeric=True),
        Number("SNAP", "-d", "Snap tolerance (m)", 0.0, 0.0),
        Text("OUTLETS", "-a", "Outlet ARC_IDs (separated by spaces)", several=True),
        Text("OUTLET_POINTS", "-x", "Outlets at X,Y (separated by spaces)", several=True),
        Raster("DEM", "-e", "Elevation model", optional=True),
        Field("AREA_FIELD", "-A", "Drainage area field (km²)", "LINES", numeric=True),
        Field("LOCAL_AREA_FIELD", "-L", "Local drainage area field (km²)", "LINES", numeric=True),
        Field("SLOPE_FIELD", "-s", "Slope field", "LINES", numeric=True),
        Field("D50_FIELD", "-D", "Grain size field (D50, mm)", "LINES", numeric=True),
        Number("SLOPE", "-S", "One slope for every reach", None, 0.0),
        InputFile("COEFFICIENTS", "-c", "Channel coefficient table", optional=True),
        Number("UNITS", "-u", "Metres per unit of the layer", None, 0.0),
        Text("NO_DATA", "-n", "No-data values of the fields (separated by spaces)", several=True),
        Text("NO_CHANNEL", "-z", "No channel for the lines where"),
        Text("LEFT_OUT", "-w", "Leave out the lines where"),
        Result("TOPOLOGY", "-t", "Topology table"),
        Result("GEOMORPHOLOGY", "-g", "Geomorphology table"),
        Result("ORIENTED", "-o", "Stream lines pointing downstream", GPKG, "layers"),
        Result("FINDINGS", "-f", "Findings", GPKG, "layers", optional=True),
    ], report=True),
    Tool("checkhabitatinputs", "Check the inputs of a habitat capacity run", NETWORK, "cohocheck",
         [Result("FLAGS", "-f", "Flags per arc", optional=True)] + reachcap_options()
         + [Result("HABITAT", "-o", "Habitat table the run will write", load=None)],
         words=["reachcap"], own=["FLAGS"], progress=True, report=True, checks="reachcap"),
    Tool("checklifecycleinputs", "Check the inputs of a life-cycle run", NETWORK, "cohocheck",
         [Result("FLAGS", "-f", "Flags per arc", optional=True)] + spawnrun_options()
         + [Result("PER_ARC", "-o", "Per-arc table the run will write", load=None),
            Result("CYCLES", "-s", "Cycle table the run will write", load=None)],
         words=["spawnrun"], own=["FLAGS"], progress=True, report=True, checks="spawnrun"),
    Tool("habitatcapacity", "Habitat capacity", HABITAT, "reachcap",
         reachcap_options() + [Result("HABITAT", "-o", "Habitat table")]),
    Tool("lifecycle", "Run the life cycle", HABITAT, "spawnrun",
         spawnrun_options() + [Result("PER_ARC", "-o", "Per-arc results"),
                               Result("CYCLES", "-s", "Cycle table")]),
    # cohoplan prints no progress (it takes no --progress): the bar stays
    # idle while it runs; cohorisk's replicates move it.
    Tool("reachvalues", "Reach values", PLANNING, "cohoplan",
         plan_options() + [Choice("TOTAL", "-y", "Total that J averages", TOTALS, "SPAWNER"),
                           Result("VALUES", "-o", "Values table"),
                           Result("SUMMARY", "-s", "Summary", optional=True)],
         words=["value"]),
    Tool("runwithbarriers", "Run with barriers", PLANNING, "cohoplan",
         plan_options() + [see(Result("PER_ARC", "-o", "Per-arc results"), "spawnrun", "-o"),
                           see(Result("CYCLES", "-s", "Cycle table"), "spawnrun", "-s")],
         words=["run"]),
    Tool("restorationactions", "Restoration actions and the best plan", PLANNING, "cohoplan",
         plan_options() + [
             InputFile("ACTIONS", "-a", "Action table"),
             InputFile("RESTORED_HABITAT", "-r", "Restored habitat table (for RESTORED rows)",
                       optional=True),
             Choice("TOTAL", "-y", "Total that J averages", TOTALS, "SPAWNER"),
             Number("THREADS", "-j", "Threads (every processor when left empty)", None, 1, 1024,
                    True),
             see(Result("ACTIONS_OUT", "-o", "Every action alone"), "cohoplan", "-a", True),
             Number("BUDGET", "-B", "Budget of the plan (in the unit of COST)", None, 0.0),
             Result("PLAN", "-P", "Best plan for the budget", optional=True),
             Steps("FRONTIER", "FRONTIER_STEPS", "-F", "Frontier", "Budgets on the frontier", 10,
                   2, 1000),
             Result("PLAN_HABITAT", "-h", "Habitat table with the plan applied", optional=True),
             Result("PLAN_BARRIERS", "-w", "Barrier table with the plan applied", optional=True)],
         words=["actions"]),
    Tool("quasiextinction", "Risk of quasi-extinction", PLANNING, "cohorisk", risk_options(),
         progress=True),
    Tool("scenarios", "Scenarios from a table", PLANNING, "cohosweep",
         [InputFile("SCENARIOS", "-x", "Scenario table")] + sweep_options()
         + [Result("SCENARIO_TABLE", "-w", "Scenarios run", optional=True)], progress=True),
    Tool("sensitivity", "Sensitivity, one parameter at a time", PLANNING, "cohosweep",
         [Result("SENSITIVITY", "-a", "Sensitivity table"),
          Flag("HABITAT_TOO", "-H", "Vary the habitat parameters too")] + sweep_options()
         + [Result("SCENARIO_TABLE", "-w", "Scenarios run", optional=True)], progress=True,
         report=True),
    Tool("randomscenarios", "Random scenarios within ranges", PLANNING, "cohosweep",
         [Number("DRAWS", "-m", "Draws", 100, 1, None, True, False),
          InputFile("RANGES", "-r", "Range table"),
          Number("SEED", "-s", "Seed", 1, 0, 2**31 - 1, True, False),
          Flag("LATIN", "-l", "Latin hypercube")] + sweep_options()
         + [Result("SCENARIO_TABLE", "-w", "Scenarios run", optional=True)], progress=True),
    Tool("resultsmap", "Results on the map", RESULTS, "cohoreport",
         report_options() + [Result("RESULTS", "-g", "Results map", GPKG, "layers")],
         progress=True),
    Tool("reportpage", "Report page", RESULTS, "cohoreport",
         report_options() + [Result("REPORT", "-r", "Report page", HTML, "page")],
         progress=True),
]


class CohoAlgorithm(QgsProcessingAlgorithm):
    def __init__(self, tool):
        super().__init__()
        self.tool = tool
        self.temporary = []  # files saved for the program (a layer that is no file)

    def createInstance(self):  # noqa: N802 (QGIS's names)
        return CohoAlgorithm(self.tool)

    def name(self):
        return self.tool.name

    def displayName(self):  # noqa: N802
        return self.tool.label

    def group(self):
        return self.tool.group

    def groupId(self):  # noqa: N802
        # The group's words, as a model keeps them for its group's id.
        return self.tool.group

    def shortDescription(self):  # noqa: N802
        return tools.summary(self.tool.program)

    def shortHelpString(self):  # noqa: N802
        page = tools.manual(self.tool.program)
        head = "%s %s" % (self.tool.program, " ".join(self.tool.words))
        description = tools.paragraphs(page.get("DESCRIPTION", "").splitlines())
        return "<p><b>%s</b>: %s</p><p>%s</p><p>See man %s.</p>" % (
            head.strip(), tools.summary(self.tool.program),
            "</p><p>".join(html.escape(p) for p in description.split("\n\n")), self.tool.program)

    def helpUrl(self):  # noqa: N802
        return ""

    def initAlgorithm(self, config=None):  # noqa: N802
        own = tools.manual(self.tool.program).get("options", {})
        # cohocheck's options after the program it checks are that program's.
        checked = tools.manual(self.tool.checks).get("options", {}) if self.tool.checks else {}
        for option in self.tool.options:
            helps = own if option.name in self.tool.own or not checked else checked
            text = helps.get(option.option, "")
            if option.manual and option.manual[2]:
                text = tools.mentions(option.manual[0], option.manual[1])
            elif option.manual:
                page = tools.manual(option.manual[0])
                text = page.get("options", {}).get(option.manual[1]) or tools.paragraphs(
                    page.get(option.manual[1], "").splitlines()).split("\n\n")[0]
            elif len(text) < 40:
                # An entry of a few words (a range): what the description
                # says of the option follows.
                source = self.tool.checks if helps is checked else self.tool.program
                text = " ".join(t for t in (text, tools.mentions(source, option.option)) if t)
            for definition in option.definitions():
                if text:
                    definition.setHelp("%s: %s" % (option.option, text))
                self.addParameter(definition)
        if self.tool.report:
            self.addOutput(QgsProcessingOutputString("REPORT", "What the program printed"))
        if any(o.name == "REPORT" and isinstance(o, Result) for o in self.tool.options):
            self.addParameter(QgsProcessingParameterBoolean(
                "OPEN_REPORT", "Open the report page in the browser", False))

    def processAlgorithm(self, parameters, context, feedback):  # noqa: N802
        results = {}
        for option in self.tool.options:
            if isinstance(option, Result):
                path = option.path(self, parameters, context)
                if path:
                    results[option.name] = path
        # The program's own options (cohocheck's -f) come before the words
        # that name the program it checks, that program's after them.
        own, after = [], []
        self.temporary = []
        try:
            for option in self.tool.options:
                given = option.arguments(self, parameters, context, feedback)
                (own if option.name in self.tool.own else after).extend(given)
            arguments = [tools.program_path(self.tool.program)] + own + self.tool.words + after
            printed = tools.run(arguments, feedback, self.tool.progress)
        finally:
            for path in self.temporary:
                for member in (path, path + "-wal", path + "-shm", path + "-journal"):
                    if os.path.exists(member):
                        os.remove(member)
        outputs = dict(results)
        if self.tool.report:
            outputs["REPORT"] = printed
        for option in self.tool.options:
            if isinstance(option, Result) and option.name in results:
                self.load(option, results[option.name], parameters, context)
        return outputs

    def load(self, option, path, parameters, context):
        """Loads the result into the project when the algorithm ends."""
        base = os.path.splitext(os.path.basename(path))[0]
        if option.load == "table":
            self.add_layer(context, path, base, option.name)
        elif option.load == "layers":
            for layer in geopackage_layers(path):
                self.add_layer(context, "%s|layername=%s" % (path, layer), layer, option.name)
        elif option.load == "page" and self.parameterAsBool(parameters, "OPEN_REPORT", context):
            webbrowser.open("file://" + os.path.abspath(path))

    def add_layer(self, context, source, name, output):
        layer = QgsVectorLayer(source, name, "ogr")
        if not layer.isValid():
            raise QgsProcessingException('cannot open "%s" as a layer' % source)
        layer.loadDefaultStyle()
        context.temporaryLayerStore().addMapLayer(layer)
        details = QgsProcessingContext.LayerDetails(name, context.project() or QgsProject.instance(),
                                                    output)
        context.addLayerToLoadOnCompletion(layer.id(), details)


def geopackage_layers(path):
    """The names of a GeoPackage's vector and attribute layers, in order."""
    from osgeo import ogr
    source = ogr.Open(path)
    if source is None:
        return []
    names = [source.GetLayer(i).GetName() for i in range(source.GetLayerCount())]
    return [n for n in names if n != "layer_styles"]
