#!/usr/bin/python3
"""Draws the README's pictures of the plugin: the Processing toolbox with
the Coho models provider open, and the dialog of "Build the network from a
stream layer", headless (QT_QPA_PLATFORM=offscreen).

    qgis/screenshots.py PROGRAM_FOLDER OUT_FOLDER
"""
import os
import sys
import tempfile

os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
HERE = os.path.dirname(os.path.abspath(__file__))


def main(programs, out):
    folder = tempfile.mkdtemp(prefix="coho-shots-")
    os.environ["XDG_RUNTIME_DIR"] = folder
    os.environ["QGIS_CUSTOM_CONFIG_PATH"] = folder
    from qgis.core import QgsApplication, QgsProject, QgsVectorLayer
    app = QgsApplication([], True, os.path.join(folder, "settings"))
    app.initQgis()
    sys.path.insert(0, "/usr/share/qgis/python/plugins")
    sys.path.insert(0, HERE)
    from processing.core.Processing import Processing
    Processing.initialize()
    from processing.core.ProcessingConfig import ProcessingConfig
    import coho_models
    plugin = coho_models.classFactory(None)
    plugin.initProcessing()
    ProcessingConfig.setSettingValue("COHO_MODELS_FOLDER", programs)
    QgsApplication.processingRegistry().providerById("coho").refreshAlgorithms()

    # The toolbox as a user sees it with GDAL's provider beside ours (the
    # others left out, to keep the picture small).
    registry = QgsApplication.processingRegistry()
    for provider in list(registry.providers()):
        if provider.id() not in ("coho", "gdal"):
            registry.removeProvider(provider)
    from qgis.gui import QgsProcessingToolboxProxyModel, QgsProcessingToolboxTreeView
    from qgis.PyQt.QtCore import QSize
    view = QgsProcessingToolboxTreeView(None, QgsApplication.processingRegistry())
    view.setFilters(QgsProcessingToolboxProxyModel.FilterToolbox)
    view.setWindowTitle("Processing Toolbox")
    view.resize(QSize(470, 380))
    view.setHeaderHidden(True)
    view.setFilterString("")
    model = view.model()
    for row in range(model.rowCount()):
        index = model.index(row, 0)
        if model.data(index) == "Coho models":
            view.expand(index)
            for child in range(model.rowCount(index)):
                view.expand(model.index(child, 0, index))
        else:
            view.collapse(index)
    view.show()
    app.processEvents()
    view.grab().save(os.path.join(out, "qgis_toolbox.png"))

    examples = os.path.join(os.path.dirname(HERE), "examples")
    layer = QgsVectorLayer(os.path.join(examples, "streams.shp"), "streams", "ogr")
    QgsProject.instance().addMapLayer(layer)
    from processing.gui.AlgorithmDialog import AlgorithmDialog
    algorithm = QgsApplication.processingRegistry().createAlgorithmById("coho:buildnetwork")
    dialog = AlgorithmDialog(algorithm)
    dialog.resize(QSize(900, 640))
    dialog.show()
    app.processEvents()
    dialog.grab().save(os.path.join(out, "qgis_dialog.png"))


if __name__ == "__main__":
    main(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]))
