#!/usr/bin/python3
"""Renders the guide's pictures of the demo's rotor-stator mesh.

Runs geomutil-demo with --vtk into a scratch directory, reads the .vtu files
that its geomutil-demo.pvd names for the last time step, and renders the two
cell zones offscreen, once in the global frame and once in the rotor frame,
into docs/images/. Needs Debian's python3-vtk9 (run it with /usr/bin/python3):

    /usr/bin/python3 docs/render-figures.py build/default/examples/geomutil-demo
"""
import argparse
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

import vtkmodules.vtkRenderingOpenGL2  # noqa: F401  (the rendering back end)
from vtkmodules.vtkCommonCore import vtkLookupTable
from vtkmodules.vtkFiltersCore import vtkArrayCalculator
from vtkmodules.vtkFiltersGeometry import vtkDataSetSurfaceFilter
from vtkmodules.vtkIOImage import vtkPNGWriter
from vtkmodules.vtkIOXML import vtkXMLUnstructuredGridReader
from vtkmodules.vtkRenderingAnnotation import vtkAxesActor, vtkScalarBarActor
from vtkmodules.vtkRenderingCore import (vtkActor, vtkPolyDataMapper, vtkRenderer, vtkRenderWindow,
                                         vtkTextActor, vtkWindowToImageFilter)

SIZE = (760, 640)
TITLES = {
    "global": "Global frame: rotor (lower ring) turned by {angle} degrees, stator (upper) at rest",
    "rotor": "Rotor frame: rotor (lower ring) at rest, stator turned back by {angle} degrees",
}


def last_step(pvd):
    """The time step and the {group: [files]} of the .pvd's last time step."""
    sets = ET.parse(pvd).getroot().iter("DataSet")
    steps = {}
    for s in sets:
        steps.setdefault(float(s.get("timestep")), {}).setdefault(s.get("group"), []).append(s.get("file"))
    angle = max(steps)
    return angle, steps[angle]


def zone_actor(path, lookup):
    """The zone's outer surface, coloured by the x component of its velocity
    (in the frame of the file: it changes with the frame)."""
    reader = vtkXMLUnstructuredGridReader()
    reader.SetFileName(path)
    component = vtkArrayCalculator()
    component.SetInputConnection(reader.GetOutputPort())
    component.SetAttributeTypeToCellData()
    component.AddScalarVariable("vx", "velocity", 0)
    component.SetFunction("vx")
    component.SetResultArrayName("velocity-x")
    surface = vtkDataSetSurfaceFilter()
    surface.SetInputConnection(component.GetOutputPort())
    mapper = vtkPolyDataMapper()
    mapper.SetInputConnection(surface.GetOutputPort())
    mapper.SetScalarModeToUseCellFieldData()
    mapper.SelectColorArray("velocity-x")
    mapper.SetLookupTable(lookup)
    mapper.UseLookupTableScalarRangeOn()
    actor = vtkActor()
    actor.SetMapper(mapper)
    actor.GetProperty().EdgeVisibilityOn()
    actor.GetProperty().SetEdgeColor(0.15, 0.15, 0.15)
    actor.GetProperty().SetLineWidth(0.5)
    return actor


def frame_axes():
    """The x, y and z axes of the frame the files are written in, at its origin."""
    axes = vtkAxesActor()
    axes.SetTotalLength(0.7, 0.7, 0.55)
    axes.SetShaftTypeToCylinder()
    axes.SetCylinderRadius(0.015)
    for caption in (axes.GetXAxisCaptionActor2D(), axes.GetYAxisCaptionActor2D(), axes.GetZAxisCaptionActor2D()):
        caption.GetCaptionTextProperty().SetColor(0.0, 0.0, 0.0)
        caption.GetCaptionTextProperty().ShadowOff()
        caption.GetCaptionTextProperty().ItalicOff()
        caption.GetTextActor().SetTextScaleModeToNone()
        caption.GetCaptionTextProperty().SetFontSize(22)
    return axes


def render(files, directory, title, png):
    lookup = vtkLookupTable()
    lookup.SetTableRange(-40.0, 40.0)
    lookup.SetHueRange(0.667, 0.0)
    lookup.SetNumberOfTableValues(16)  # bands: their edges show the turn
    lookup.Build()
    renderer = vtkRenderer()
    renderer.SetBackground(1.0, 1.0, 1.0)
    for name in files:
        renderer.AddActor(zone_actor(os.path.join(directory, name), lookup))
    bar = vtkScalarBarActor()
    bar.SetLookupTable(lookup)
    bar.SetTitle("velocity x (m/s)")
    bar.SetNumberOfLabels(5)
    bar.SetWidth(0.09)
    bar.SetHeight(0.5)
    bar.SetPosition(0.86, 0.25)
    bar.UnconstrainedFontSizeOn()
    for prop in (bar.GetTitleTextProperty(), bar.GetLabelTextProperty()):
        prop.SetColor(0.0, 0.0, 0.0)
        prop.ItalicOff()
        prop.ShadowOff()
        prop.SetFontSize(15)
    renderer.AddActor2D(bar)
    text = vtkTextActor()
    text.SetInput(title)
    text.GetTextProperty().SetColor(0.0, 0.0, 0.0)
    text.GetTextProperty().SetFontSize(18)
    text.SetPosition(12, SIZE[1] - 34)
    renderer.AddActor2D(text)
    renderer.AddActor(frame_axes())
    # The same camera for both pictures, so that the change of frame shows
    # as the mesh moving against the axes of the frame it is written in.
    camera = renderer.GetActiveCamera()
    camera.SetFocalPoint(0.0, 0.0, 0.15)
    camera.SetPosition(1.5, -1.9, 1.6)
    camera.SetViewUp(0.0, 0.0, 1.0)
    camera.SetViewAngle(30.0)

    window = vtkRenderWindow()
    window.SetOffScreenRendering(1)
    window.SetSize(*SIZE)
    window.AddRenderer(renderer)
    window.Render()
    grab = vtkWindowToImageFilter()
    grab.SetInput(window)
    grab.Update()
    writer = vtkPNGWriter()
    writer.SetFileName(png)
    writer.SetInputConnection(grab.GetOutputPort())
    writer.Write()
    print("wrote", png)


def main():
    # Debian's VTK renders offscreen through X: without a display, run this
    # script again under a virtual one.
    if not os.environ.get("DISPLAY") and not os.environ.get("GEOMUTIL_UNDER_XVFB"):
        os.environ["GEOMUTIL_UNDER_XVFB"] = "1"
        os.execvp("xvfb-run", ["xvfb-run", "-a", sys.executable] + sys.argv)
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("demo", help="the geomutil-demo program")
    parser.add_argument("--cells", type=int, default=3000, help="cells of the passage (default 3000)")
    parser.add_argument("--out", default=os.path.join(here, "images"), help="where the PNG files go")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    with tempfile.TemporaryDirectory() as vtk_dir:
        subprocess.run([args.demo, "--cells", str(args.cells), "--steps", "1", "--vtk", vtk_dir],
                       check=True, stdout=subprocess.DEVNULL)
        angle, groups = last_step(os.path.join(vtk_dir, "geomutil-demo.pvd"))
        for group in ("global", "rotor"):
            title = TITLES[group].format(angle=f"{angle:g}")
            render(sorted(groups[group]), vtk_dir, title, os.path.join(args.out, f"mesh-{group}-frame.png"))


if __name__ == "__main__":
    sys.exit(main())
