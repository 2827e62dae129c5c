#!/usr/bin/python3
"""Writes coho_models/models/from_stream_layer_to_results_map.model3, the
graphical model the plugin ships: netbuild, reachcap, spawnrun, then the
results map. Run it again after changing the model here; open the file in
QGIS's Graphical Modeler to see it drawn.

    QT_QPA_PLATFORM=offscreen qgis/make_model.py
"""
import os
import sys

from qgis.core import (QgsApplication, QgsProcessing, QgsProcessingModelAlgorithm,
                       QgsProcessingModelChildAlgorithm,
                       QgsProcessingModelChildParameterSource as Source,
                       QgsProcessingModelOutput, QgsProcessingModelParameter,
                       QgsProcessingParameterFeatureSource, QgsProcessingParameterField,
                       QgsProcessingParameterFile, QgsProcessingParameterMultipleLayers,
                       QgsProcessingParameterNumber)
from qgis.PyQt.QtCore import QPointF

HERE = os.path.dirname(os.path.abspath(__file__))


def make():
    # The group's id is its words, as for the provider's algorithms.
    model = QgsProcessingModelAlgorithm("From a stream layer to a results map", "Results", "Results")
    model.setHelpContent({"ALG_DESC": (
        "Builds the network from a stream layer (netbuild), computes the habitat capacity "
        "(reachcap), runs the life cycle (spawnrun) and puts the results on the map "
        "(cohoreport -g), its default style coloured by smolts.")})
    inputs = [
        QgsProcessingParameterFeatureSource("streams", "Stream lines",
                                            [QgsProcessing.TypeVectorLine]),
        QgsProcessingParameterField("id_field", "Reach id field", "ARC_ID", "streams",
                                    QgsProcessingParameterField.Numeric, optional=True),
        QgsProcessingParameterNumber("slope", "One slope for every reach (when the layer has "
                                     "no slope field)", QgsProcessingParameterNumber.Double,
                                     0.005, True, 0.0),
        QgsProcessingParameterField("slope_field", "Slope field", None, "streams",
                                    QgsProcessingParameterField.Numeric, optional=True),
        QgsProcessingParameterField("area_field", "Drainage area field (km²)", None, "streams",
                                    QgsProcessingParameterField.Numeric, optional=True),
        QgsProcessingParameterFile("coefficients", "Channel coefficient table", extension="dbf"),
        QgsProcessingParameterMultipleLayers("habitat_parameters", "Habitat parameter tables",
                                             QgsProcessing.TypeFile),
        QgsProcessingParameterMultipleLayers("population_parameters",
                                             "Population parameter tables",
                                             QgsProcessing.TypeFile),
    ]
    for i, definition in enumerate(inputs):
        component = QgsProcessingModelParameter(definition.name())
        component.setPosition(QPointF(120, 60 + 60 * i))
        model.addModelParameter(definition, component)

    def child(child_id, algorithm, x, y, sources, outputs=None):
        step = QgsProcessingModelChildAlgorithm(algorithm)
        step.setChildId(child_id)
        step.setDescription(child_id)
        step.setPosition(QPointF(x, y))
        for name, source in sources.items():
            step.addParameterSources(name, [source])
        if outputs:
            results = {}
            for name, label in outputs.items():
                output = QgsProcessingModelOutput(label)
                output.setChildId(child_id)
                output.setChildOutputName(name)
                results[label] = output
            step.setModelOutputs(results)
        model.addChildAlgorithm(step)

    child("Build the network", "coho:buildnetwork", 420, 120, {
        "LINES": Source.fromModelParameter("streams"),
        "ID_FIELD": Source.fromModelParameter("id_field"),
        "SLOPE": Source.fromModelParameter("slope"),
        "SLOPE_FIELD": Source.fromModelParameter("slope_field"),
        "AREA_FIELD": Source.fromModelParameter("area_field"),
        "COEFFICIENTS": Source.fromModelParameter("coefficients"),
    })
    child("Habitat capacity", "coho:habitatcapacity", 420, 260, {
        "GEOMORPHOLOGY": Source.fromChildOutput("Build the network", "GEOMORPHOLOGY"),
        "HABITAT_PARAMETERS": Source.fromModelParameter("habitat_parameters"),
    })
    child("Run the life cycle", "coho:lifecycle", 420, 400, {
        "TOPOLOGY": Source.fromChildOutput("Build the network", "TOPOLOGY"),
        "HABITAT": Source.fromChildOutput("Habitat capacity", "HABITAT"),
        "POPULATION_PARAMETERS": Source.fromModelParameter("population_parameters"),
    })
    child("Results on the map", "coho:resultsmap", 420, 540, {
        "CYCLES": Source.fromChildOutput("Run the life cycle", "CYCLES"),
        "PER_ARC": Source.fromChildOutput("Run the life cycle", "PER_ARC"),
        "TOPOLOGY": Source.fromChildOutput("Build the network", "TOPOLOGY"),
        "LINES": Source.fromChildOutput("Build the network", "ORIENTED"),
        "HABITAT": Source.fromChildOutput("Habitat capacity", "HABITAT"),
    }, {"RESULTS": "Results map"})
    return model


if __name__ == "__main__":
    app = QgsApplication([], False)
    app.initQgis()
    sys.path.insert(0, HERE)
    sys.path.insert(0, "/usr/share/qgis/python/plugins")
    from processing.core.Processing import Processing
    Processing.initialize()
    from coho_models.provider import CohoProvider
    QgsApplication.processingRegistry().addProvider(CohoProvider())
    path = os.path.join(HERE, "coho_models", "models", "from_stream_layer_to_results_map.model3")
    if not make().toFile(path):
        sys.exit("cannot write " + path)
