"""The demo's annulus against VTK's angular periodic filter.

Reads DIR/passage.vtk and DIR/annulus.vtk written by geomutil-demo --sector N
--vtk DIR, builds the annulus from the passage with vtkAngularPeriodicFilter
(N periods of 360/N degrees about z through the origin) and requires every
point and every cell's velocity of each period to match the demo's copy
within 1e-14 relative to the largest value, and every cell's pressure (a
scalar, copied by both). The harmonic's parts are not
compared: the filter turns them as vectors but knows no phase lag.

    python3 CheckAngularPeriodic.py DIR N

Exits 0 when they match, 1 when not; prints a skip message and exits 77
when VTK's Python modules are missing.
"""
import sys

try:
    from vtkmodules.vtkCommonDataModel import vtkMultiBlockDataSet
    from vtkmodules.vtkFiltersParallel import vtkAngularPeriodicFilter
    from vtkmodules.vtkIOLegacy import vtkUnstructuredGridReader
except ImportError as error:
    print(f"SKIPPED: VTK's Python modules (Debian's python3-vtk9) are missing: {error}")
    sys.exit(77)

import numpy as np


def read(path):
    reader = vtkUnstructuredGridReader()
    reader.SetFileName(path)
    reader.ReadAllVectorsOn()
    reader.Update()
    grid = reader.GetOutput()
    if grid.GetNumberOfPoints() == 0:
        sys.exit(f"{path}: no points read")
    return grid


def values(array):
    """The tuples of a VTK array as rows of doubles. Tuple by tuple: the
    filter's arrays are computed on the fly and have no storage to view."""
    return np.array([array.GetTuple(i) for i in range(array.GetNumberOfTuples())], dtype=float)


def leaves(data):
    """The leaf data sets of a composite data set, in order."""
    iterator = data.NewIterator()
    iterator.InitTraversal()
    while not iterator.IsDoneWithTraversal():
        yield iterator.GetCurrentDataObject()
        iterator.GoToNextItem()


def main():
    directory, sectors = sys.argv[1], int(sys.argv[2])
    passage = read(f"{directory}/passage.vtk")
    annulus = read(f"{directory}/annulus.vtk")

    blocks = vtkMultiBlockDataSet()
    blocks.SetNumberOfBlocks(1)
    blocks.SetBlock(0, passage)
    periodic = vtkAngularPeriodicFilter()
    periodic.SetInputData(blocks)
    periodic.AddIndex(1)  # the passage, the first leaf
    periodic.SetIterationModeToDirectNb()
    periodic.SetNumberOfPeriods(sectors)
    periodic.SetRotationModeToDirectAngle()
    periodic.SetRotationAngle(360.0 / sectors)
    periodic.SetRotationAxisToZ()
    periodic.SetCenter(0.0, 0.0, 0.0)
    periodic.Update()
    periods = list(leaves(periodic.GetOutput()))
    if len(periods) != sectors:
        sys.exit(f"the filter made {len(periods)} periods, not {sectors}")

    points = values(annulus.GetPoints().GetData())
    velocity = values(annulus.GetCellData().GetArray("velocity"))
    pressure = values(annulus.GetCellData().GetArray("pressure"))
    per_point = passage.GetNumberOfPoints()
    per_cell = passage.GetNumberOfCells()
    if points.shape[0] != sectors * per_point or velocity.shape[0] != sectors * per_cell:
        sys.exit(f"the annulus holds {points.shape[0]} points and {velocity.shape[0]} cells, "
                 f"not {sectors} copies of {per_point} and {per_cell}")
    worst = 0.0
    for m, period in enumerate(periods):
        # The filter's periods alternate: 0, 1, -1, 2, -2, ... passages on;
        # the demo's copies run 0, 1, ..., N - 1.
        k = ((m + 1) // 2 if m % 2 == 1 else -(m // 2)) % sectors
        mine = (points[k * per_point:(k + 1) * per_point], velocity[k * per_cell:(k + 1) * per_cell],
                pressure[k * per_cell:(k + 1) * per_cell])
        theirs = (values(period.GetPoints().GetData()), values(period.GetCellData().GetArray("velocity")),
                  values(period.GetCellData().GetArray("pressure")))
        for name, a, b in zip(("points", "velocity", "pressure"), mine, theirs):
            error = np.max(np.abs(a - b)) / max(np.max(np.abs(b)), np.finfo(float).tiny)
            print(f"period {k}: {name} relative error {error:.3g}")
            worst = max(worst, error)
    print(f"worst relative error {worst:.3g} (tolerance 1e-14)")
    sys.exit(0 if worst <= 1e-14 else 1)


main()
