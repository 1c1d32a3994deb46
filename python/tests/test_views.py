"""Arrays shared with numpy: the view's memory is the item's elements, its
base holds a reference on the item, computed variants are read-only, and a
view keeps its array alive (against removal, the store's clearing and the
memory limit) until the last view of it goes."""
import gc

import numpy as np
import pytest

import geomutil
from conftest import CELLS, turn_rotor

probe = geomutil._probe


def data_address(view):
    return view.__array_interface__["data"][0]


@pytest.mark.parametrize(
    "read",
    [
        pytest.param(lambda db, n: db.get(CELLS + "/velocity"), id="get-real"),
        pytest.param(lambda db, n: db.get(CELLS + "/wave"), id="get-complex"),
        pytest.param(lambda db, n: db.array(CELLS + "/velocity", n, False), id="array-exact"),
        pytest.param(lambda db, n: db.make_array(CELLS + "/wave", n, complex=True), id="make_array"),
        pytest.param(lambda db, n: geomutil.computed_array(CELLS, "centroid-frame-rotor", n), id="computed-real"),
        pytest.param(lambda db, n: geomutil.computed_array(CELLS, "wave-frame-rotor", n, complex=True),
                     id="computed-complex"),
    ],
)
def test_view_memory_is_the_items_elements(rotor_zone, read):
    view = read(geomutil.Database(), rotor_zone)
    complex_elements = view.dtype == np.complex128
    assert view.dtype in (np.float64, np.complex128)
    assert view.shape == (rotor_zone, 3)
    assert view.strides == ((48, 16) if complex_elements else (24, 8))
    assert data_address(view) == probe.element_address(view.base.path)
    assert view.base.address == data_address(view)
    assert view.base.complex == complex_elements
    assert not view.flags.owndata


def test_two_views_of_one_array_share_it_and_each_holds_a_reference(rotor_zone):
    db = geomutil.Database()
    path = CELLS + "/velocity"
    assert probe.references(path) == 1  # the store's own
    first = db.get(path)
    second = geomutil.Database(CELLS).get("velocity")
    assert data_address(first) == data_address(second)
    assert probe.references(path) == 3
    first[2, 1] = 42.0
    assert second[2, 1] == 42.0
    del first
    assert probe.references(path) == 2
    del second
    assert probe.references(path) == 1


def test_computed_variants_are_read_only_host_arrays_writable(rotor_zone):
    variant = geomutil.computed_array(CELLS, "velocity-frame-rotor", rotor_zone)
    host = geomutil.Database().get(CELLS + "/velocity")
    assert not variant.flags.writeable
    with pytest.raises(ValueError, match="read-only"):
        variant[0, 0] = 1.0
    # numpy may not lift the flag: the base owns no buffer it could ask.
    with pytest.raises(ValueError):
        variant.flags.writeable = True
    # A variant read directly from the store is still a computed array.
    assert not geomutil.Database().get(CELLS + "/velocity-frame-rotor").flags.writeable
    assert host.flags.writeable
    host[0] = (1.0, 2.0, 3.0)
    assert tuple(geomutil.Database().get(CELLS + "/velocity")[0]) == (1.0, 2.0, 3.0)


def test_writing_a_host_array_and_renewing_its_stamp_recomputes_its_variants(rotor_zone):
    db = geomutil.Database()
    velocity = db.get(CELLS + "/velocity")
    variant = geomutil.computed_array(CELLS, "velocity-frame-rotor", rotor_zone)
    stamp = db.stamp(CELLS + "/velocity-frame-rotor")
    before = variant.copy()

    velocity *= 2.0  # in place, through the view: the values change, the stamp does not
    again = geomutil.computed_array(CELLS, "velocity-frame-rotor", rotor_zone)
    assert db.stamp(CELLS + "/velocity-frame-rotor") == stamp
    np.testing.assert_array_equal(again, before)

    db.touch(CELLS + "/velocity")
    again = geomutil.computed_array(CELLS, "velocity-frame-rotor", rotor_zone)
    assert db.stamp(CELLS + "/velocity-frame-rotor") > stamp
    # Recomputed in place: the older view sees the new values too. Doubling is
    # exact, and rotation commutes with it bit for bit.
    np.testing.assert_array_equal(again, 2.0 * before)
    np.testing.assert_array_equal(variant, again)
    assert data_address(again) == data_address(variant)


def test_moving_the_frame_recomputes_its_variants_in_place(rotor_zone):
    variant = geomutil.computed_array(CELLS, "centroid-frame-rotor", rotor_zone)
    centroids = geomutil.Database().get(CELLS + "/centroid")
    stamp = geomutil.Database().stamp(CELLS + "/centroid-frame-rotor")
    turn_rotor(1.1)  # the registry renews the recipes of the rotor's variants itself
    geomutil.computed_array(CELLS, "centroid-frame-rotor", rotor_zone)
    assert geomutil.Database().stamp(CELLS + "/centroid-frame-rotor") > stamp
    expected = geomutil.reference_frame_db().transform_position_vector(centroids, "rotor", "GlobalReferenceFrame")
    np.testing.assert_array_equal(variant, expected)


def test_view_outlives_every_name_of_the_database_and_is_freed_after_the_last_view(rotor_zone):
    db = geomutil.Database(CELLS)
    view = db.get("velocity")
    expected = view.copy()
    address = data_address(view)
    part = view[1:3, ::2]  # a view of the view: it holds the first one
    gc.collect()
    live = probe.live_array_references()

    db.remove("velocity")
    geomutil.Database.clear()
    del db
    gc.collect()
    assert not geomutil.Database().exists(CELLS)
    assert view.base.references == 1  # only the views hold the item now
    np.testing.assert_array_equal(view, expected)
    view[0, 0] = -7.0  # still writable memory of its own
    if probe.sanitized:
        assert probe.heap_block_live(address)

    del view
    gc.collect()
    np.testing.assert_array_equal(part, expected[1:3, ::2])
    assert probe.live_array_references() == live
    del part
    gc.collect()
    assert probe.live_array_references() == live - 1
    if probe.sanitized:
        assert not probe.heap_block_live(address)


def test_a_view_of_ten_million_elements_copies_nothing():
    n = 10_000_000
    db = geomutil.Database()
    db.make_dir_and_parents("/big")
    view = db.make_array("/big/a", n)
    again = db.get("/big/a")
    assert view.nbytes == 24 * n
    assert data_address(again) == data_address(view) == probe.element_address("/big/a")
    assert view.base is not again.base  # two references, no second copy


def test_a_held_variant_is_never_released_by_the_memory_limit(rotor_zone):
    held = geomutil.computed_array(CELLS, "centroid-frame-rotor", rotor_zone)
    expected = held.copy()
    address = data_address(held)
    geomutil.computed_array(CELLS, "velocity-frame-rotor", rotor_zone)  # unheld: may go
    # Room for about one more variant: creating the others releases unheld ones.
    geomutil.set_memory_limit(rotor_zone * 24 + 96 + rotor_zone * 48 + 96)
    geomutil.computed_array(CELLS, "wave-frame-rotor", rotor_zone, complex=True)
    geomutil.computed_array(CELLS.replace("cells", "nodes"), "node-coord-frame-rotor", rotor_zone)
    db = geomutil.Database()
    assert db.exists(CELLS + "/centroid-frame-rotor")
    assert not db.exists(CELLS + "/velocity-frame-rotor")
    assert probe.element_address(CELLS + "/centroid-frame-rotor") == address
    np.testing.assert_array_equal(held, expected)


@pytest.mark.parametrize("complex_elements", [False, True], ids=["real", "complex"])
def test_an_empty_array_gives_an_empty_view(complex_elements):
    db = geomutil.Database()
    db.make_dir_and_parents("/z")
    view = db.make_array("/z/empty", 0, complex=complex_elements)
    assert view.shape == (0, 3)
    assert view.dtype == (np.complex128 if complex_elements else np.float64)
    assert probe.references("/z/empty") == 1
