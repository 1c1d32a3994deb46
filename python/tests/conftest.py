"""Fixtures shared by the Python tests: a clean store and registries for each
test, and a small rotor zone with its variants declared."""
import gc

import numpy as np
import pytest

import geomutil

CELLS = "/mesh/cells/rotor"
NODES = "/mesh/nodes/rotor"


def reset_registry(registry):
    for name in registry.keys():
        registry.remove_item(name)
    registry.clear_aliases()
    registry.initialize()


@pytest.fixture(autouse=True)
def clean_process():
    """Every test starts with an empty store, fresh registries and no memory
    limit, and leaves no array reference behind."""
    geomutil.Database.clear()
    reset_registry(geomutil.reference_frame_db())
    reset_registry(geomutil.tangent_reference_frame_db())
    geomutil.set_memory_limit(None)
    yield
    geomutil.set_memory_limit(None)
    gc.collect()


def turn_rotor(angle, centre=(0.0, 0.0, 0.0)):
    """The frame "rotor" turned by angle about z around centre:
    p_F = R(-angle) (p - centre)."""
    m = geomutil.rotation_matrix([0.0, 0.0, 1.0], -angle)
    geomutil.reference_frame_db().update_or_add_item("rotor", m, -(m @ np.asarray(centre)))


@pytest.fixture
def rotor_zone():
    """A cell zone of 5 cells with a real and a complex variable, its node
    zone of 5 nodes, and the rotor's variants declared (nothing computed)."""
    n = 5
    rng = np.random.default_rng(25)
    db = geomutil.Database()
    db.make_dir_and_parents(CELLS)
    db.make_dir_and_parents(NODES)
    db.put("/face-zones", [])
    db.put("/node-zones", [NODES])
    db.put(CELLS + "/solver-node-zone", NODES)
    for zone in (CELLS, NODES):
        db.put(zone + "/size", n, kind="size")
        db.put(zone + "/velocity", rng.standard_normal((n, 3)))
        db.put(zone + "/wave", rng.standard_normal((n, 3)) + 1j * rng.standard_normal((n, 3)))
        geomutil.catalogue(zone, "velocity", quantity_type="Velocity")
        geomutil.catalogue(zone, "wave", data_type="Complex", quantity_type="Velocity", harmonic_index=1)
    db.put(CELLS + "/centroid", rng.standard_normal((n, 3)))
    db.put(NODES + "/node-coord", rng.standard_normal((n, 3)))
    turn_rotor(0.3)
    geomutil.set_cell_zone_transformation_recipes(CELLS, {"rotor": ["velocity", "wave"]})
    geomutil.set_node_zones_transformation_recipes(["rotor"])
    return n
