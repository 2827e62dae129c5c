"""The "Coho models" Processing provider as a QGIS plugin."""


def classFactory(iface):  # noqa: N802 (QGIS's name)
    from .plugin import CohoModelsPlugin
    return CohoModelsPlugin(iface)
