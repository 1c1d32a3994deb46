"""The database from Python: directories, typed values in and out, links,
stamps, removal, the catalogue and the recipe setters."""
import numpy as np
import pytest

import geomutil
from conftest import CELLS, NODES

# value put, kind (None: guessed), type name stored, value read back
VALUES = [
    (7, None, "int", 7),
    (-3, "int", "int", -3),
    (2**40, "size", "size_t", 2**40),
    ("Velocity", None, "string", "Velocity"),
    ("", "string", "string", ""),
    (["/a", "/b"], None, "vector<string>", ["/a", "/b"]),
    ([], None, "vector<string>", []),
    (np.array([1.0, 2.0, 3.0]), None, None, [1.0, 2.0, 3.0]),
    (np.array([1j, 2.0, 3.0 - 1j]), "complex_vector", None, [1j, 2.0, 3.0 - 1j]),
]


@pytest.mark.parametrize("value, kind, type_name, expected", VALUES)
def test_values_go_in_and_come_out_typed(value, kind, type_name, expected):
    db = geomutil.Database()
    db.make_dir_and_parents("/z")
    db.put("/z/item", value, kind=kind)
    if type_name is not None:
        assert db.type("/z/item") == type_name
    got = db.get("/z/item")
    if isinstance(expected, list) and expected and not isinstance(expected[0], str):
        np.testing.assert_array_equal(got, expected)
    else:
        assert got == expected and type(got) is type(expected)


def test_an_int_onto_a_size_item_stays_a_size():
    db = geomutil.Database()
    db.make_dir_and_parents("/z")
    db.put("/z/size", 4, kind="size")
    db.put("/z/size", 5)
    assert db.type("/z/size") == "size_t" and db.get("/z/size") == 5


@pytest.mark.parametrize("value, error", [(True, TypeError), (np.zeros((2, 2)), ValueError)])
def test_values_without_an_item_type_are_refused(value, error):
    db = geomutil.Database()
    db.make_dir_and_parents("/z")
    with pytest.raises(error):
        db.put("/z/item", value)
    assert not db.exists("/z/item")


def test_put_copies_an_array_in_and_get_shares_it():
    db = geomutil.Database()
    db.make_dir_and_parents("/z")
    values = np.arange(12.0).reshape(4, 3)
    db.put("/z/a", values)
    values[0, 0] = 99.0  # put copied: the store keeps its own elements
    view = db.get("/z/a")
    assert view[0, 0] == 0.0 and db.size("/z/a") == 4
    db.put("/z/a", np.ones((4, 3), dtype=np.float32))  # converted, same item, same storage
    assert view[3, 2] == 1.0
    assert db.memory("/z/a") == 4 * 24 + 96
    complex_view = db.make_array("/z/c", 2, complex=True)
    complex_view[1] = (1j, 2j, 3j)
    np.testing.assert_array_equal(db.get("/z/c")[1], [1j, 2j, 3j])
    assert db.memory("/z/c") == 2 * 48 + 96


def test_directories_links_stamps_and_removal():
    db = geomutil.Database()
    db.make_dir_and_parents("/mesh/cells/a")
    db.put("/mesh/cells/a/x", 1)
    db.make_link("/mesh/alias", "/mesh/cells/a")
    assert db.linked_path("/mesh/alias") == "/mesh/cells/a"
    assert db.get("/mesh/alias/x") == 1
    assert db.list("/mesh") == ["alias", "cells"]
    sub = geomutil.Database("/mesh/cells")
    assert sub.cwd() == "/mesh/cells/"
    assert sub.get("a/x") == 1
    stamp = db.stamp("/mesh/cells/a/x")
    db.touch("/mesh/cells/a/x")
    assert db.stamp("/mesh/cells/a/x") > stamp
    assert "/mesh/cells/a/x\tint" in db.dump("/mesh")
    db.remove("/mesh/cells")
    assert not db.exists("/mesh/cells/a/x") and db.type("/mesh/alias") == "link"
    assert geomutil.Database.check_invariants() == ""


def test_catalogue_entries_and_declared_recipes(rotor_zone):
    assert geomutil.catalogue_entry(CELLS, "wave") == {
        "TensorType": "Vector", "DataType": "Complex", "QuantityType": "Velocity", "HarmonicIndex": 1}
    assert geomutil.catalogue_entry(CELLS, "wave-frame-rotor") == {
        "TensorType": "Vector", "DataType": "Complex", "QuantityType": "Velocity", "HarmonicIndex": 1,
        "ReferenceFrame": "rotor", "ReferenceSourceVariable": "wave"}
    db = geomutil.Database()
    assert db.list(CELLS + "/recipe") == ["centroid-frame-rotor", "velocity-frame-rotor", "wave-frame-rotor"]
    assert db.list(NODES + "/recipe") == ["node-coord-frame-rotor", "velocity-frame-rotor", "wave-frame-rotor"]
    assert db.type(CELLS + "/recipe/centroid-frame-rotor") == "void(*)(string const&, string const&)"
    with pytest.raises(TypeError, match="has no Python value"):
        db.get(CELLS + "/recipe/centroid-frame-rotor")


def test_from_frame_declarations_compute_a_variable_back(rotor_zone):
    db = geomutil.Database()
    rotated = geomutil.computed_array(CELLS, "velocity-frame-rotor", rotor_zone).copy()
    db.put(CELLS + "/wake-frame-rotor", rotated)
    geomutil.catalogue(CELLS, "wake")
    geomutil.catalogue(NODES, "wake")
    geomutil.set_cell_zone_transformation_recipes(CELLS, {}, {"rotor": ["wake"]})
    wake = geomutil.computed_array(CELLS, "wake", rotor_zone)
    assert not wake.flags.writeable
    np.testing.assert_allclose(wake, db.get(CELLS + "/velocity"), rtol=0, atol=1e-14)


def test_memory_limit_setting_round_trips():
    assert geomutil.memory_limit() is None
    geomutil.set_memory_limit(1 << 20)
    assert geomutil.memory_limit() == 1 << 20
    geomutil.set_memory_limit(None)
    assert geomutil.memory_limit() is None
    assert geomutil.library_version() == 100 * int(geomutil.__version__.split(".")[1]) + \
        10000 * int(geomutil.__version__.split(".")[0]) + int(geomutil.__version__.split(".")[2])
