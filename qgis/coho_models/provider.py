"""The "Coho models" provider: the algorithms of algorithms.TOOLS and the
models shipped in models/."""
import glob
import os

from qgis.core import QgsProcessingModelAlgorithm, QgsProcessingProvider
from qgis.PyQt.QtGui import QIcon

from . import tools
from .algorithms import TOOLS, CohoAlgorithm

HERE = os.path.dirname(os.path.abspath(__file__))


class CohoProvider(QgsProcessingProvider):
    def id(self):
        return "coho"

    def name(self):
        return "Coho models"

    def longName(self):  # noqa: N802 (QGIS's names)
        return "Coho salmon models"

    def icon(self):
        return QIcon(os.path.join(HERE, "icon.svg"))

    def svgIconPath(self):  # noqa: N802
        return os.path.join(HERE, "icon.svg")

    def load(self):
        try:
            from processing.core.ProcessingConfig import ProcessingConfig, Setting
            ProcessingConfig.settingIcons[self.name()] = self.icon()
            ProcessingConfig.addSetting(Setting(
                self.name(), tools.FOLDER_SETTING,
                "Folder of the programs (empty: found on PATH)", "",
                valuetype=Setting.FOLDER))
            ProcessingConfig.readSettings()
        except ImportError:  # Processing's Python part absent: PATH only
            pass
        self.refreshAlgorithms()
        return True

    def unload(self):
        try:
            from processing.core.ProcessingConfig import ProcessingConfig
            ProcessingConfig.removeSetting(tools.FOLDER_SETTING)
        except ImportError:
            pass

    def loadAlgorithms(self):  # noqa: N802
        for tool in TOOLS:
            self.addAlgorithm(CohoAlgorithm(tool))
        for path in sorted(glob.glob(os.path.join(HERE, "models", "*.model3"))):
            model = QgsProcessingModelAlgorithm()
            if model.fromFile(path):
                self.addAlgorithm(model)
