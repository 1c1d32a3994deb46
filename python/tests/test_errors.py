"""Every C++ error kind arrives as its Python exception, with the C++ text
whole: first as the library throws each kind, then from real calls."""
import gc

import numpy as np
import pytest

import geomutil
from conftest import CELLS

probe = geomutil._probe

# kind thrown in C++, Python class, Python bases it is also caught as, the
# text's beginning (the database's kinds go on with the stack trace).
KINDS = [
    ("NotFound", geomutil.NotFound, (geomutil.DatabaseError, RuntimeError, LookupError),
     "Exception: NotFound: find: /probe at /"),
    ("WrongType", geomutil.WrongType, (geomutil.DatabaseError, RuntimeError, TypeError),
     "Exception: WrongType: find<int>: /probe, found: string at /"),
    ("LengthError", geomutil.LengthError, (geomutil.DatabaseError, RuntimeError, ValueError),
     "Exception:  LengthError: find: /probe Expected: 10 Found: 8"),
    ("VariantLengthError", geomutil.VariantLengthError, (geomutil.LengthError, geomutil.DatabaseError, ValueError),
     "Exception:  LengthError: find: centroid-frame-rotor Expected: 4 Found: 5"),
    ("VariantTypeMismatch", geomutil.VariantTypeMismatch, (geomutil.WrongType, geomutil.DatabaseError, TypeError),
     "Exception: WrongType: find<Array<Vector<std::complex<double>, 3>>>: velocity-frame-rotor, found: "
     "Array<Vector<double, 3>> at /mesh/cells/rotor/: the read of velocity-frame-rotor asked for"),
    ("ArrayMemoryError", geomutil.ArrayMemoryError, (RuntimeError,),
     "ArrayMemoryError: Source/Kernel/Containers/DataArrayMethods(149)"),
    ("RecursiveDependency", geomutil.RecursiveDependency, (RuntimeError,),
     "RecursiveDependency: Access of invalid array /probe"),
    ("FrameNotRegistered", geomutil.FrameNotRegistered, (geomutil.UnknownFrame, LookupError),
     "invalid map<K, T> key"),
    ("out_of_range", geomutil.UnknownFrame, (LookupError,), "invalid map<K, T> key"),
    ("invalid_argument", ValueError, (), "rotation has fewer than three rows"),
    ("bad_alloc", MemoryError, (), ""),
    ("logic_error", RuntimeError, (), "getComputedArray: /probe read while another thread evaluates arrays"),
]
WHOLE = {"ArrayMemoryError", "RecursiveDependency", "FrameNotRegistered", "out_of_range", "invalid_argument",
         "logic_error"}


@pytest.mark.parametrize("kind, cls, bases, text", KINDS, ids=[k[0] for k in KINDS])
def test_each_kind_maps_to_its_class_and_keeps_the_text(kind, cls, bases, text):
    with pytest.raises(cls) as caught:
        probe.raise_error(kind)
    assert all(isinstance(caught.value, base) for base in bases)
    message = str(caught.value)
    if kind in WHOLE:
        assert message == text
    else:
        assert message.startswith(text)
    if kind in ("NotFound", "WrongType", "LengthError", "VariantLengthError", "VariantTypeMismatch"):
        assert "Stack trace:" in message[len(text):]


def test_database_kinds_are_distinct():
    assert not issubclass(geomutil.NotFound, geomutil.WrongType)
    assert not issubclass(geomutil.LengthError, geomutil.NotFound)
    assert not issubclass(geomutil.ArrayMemoryError, geomutil.DatabaseError)
    assert not issubclass(geomutil.RecursiveDependency, geomutil.DatabaseError)


def test_frame_not_registered_says_which_frame_and_what_to_do():
    with pytest.raises(geomutil.FrameNotRegistered) as caught:
        probe.raise_error("FrameNotRegistered")
    e = caught.value
    assert (e.frame, e.zone, e.variant) == ("rotr", "/mesh/cells/rotor", "centroid-frame-rotr")
    assert e.advice.startswith('frame "rotr" is not registered: the variant centroid-frame-rotr of zone /mesh/cells/rotor')


def test_the_recipes_kinds_carry_their_accessors():
    with pytest.raises(geomutil.VariantLengthError) as length:
        probe.raise_error("VariantLengthError")
    e = length.value
    assert (e.zone, e.variant, e.expected, e.found) == ("/mesh/cells/rotor", "centroid-frame-rotor", 4, 5)
    assert "remove /mesh/cells/rotor/centroid-frame-rotor" in e.advice
    with pytest.raises(geomutil.VariantTypeMismatch) as mismatch:
        probe.raise_error("VariantTypeMismatch")
    e = mismatch.value
    assert (e.zone, e.variant, e.read_as, e.computed_as) == (
        "/mesh/cells/rotor", "velocity-frame-rotor", "Vector<double, 3>", "Vector<std::complex<double>, 3>")
    assert e.advice in str(e)


def begins(text):
    return lambda message: message.startswith(text)


def equals(text):
    return lambda message: message == text


def missing_item(db, n):
    db.get(CELLS + "/missing")


def missing_directory(db, n):
    db.put("/nowhere/size", 3, kind="size")


def wrong_type(db, n):
    db.put(CELLS + "/solver-node-zone", 3)


def longer_than_stored(db, n):
    db.array(CELLS + "/velocity", n + 4)


def variant_of_another_count(db, n):
    geomutil.computed_array(CELLS, "centroid-frame-rotor", n)
    geomutil.computed_array(CELLS, "centroid-frame-rotor", n + 1)


def first_read_with_another_count(db, n):
    geomutil.computed_array(CELLS, "centroid-frame-rotor", n + 2)


def missing_complex_variant_read_as_real(db, n):
    geomutil.computed_array(CELLS, "wave-frame-rotor", n)


def real_variant_read_as_complex(db, n):
    geomutil.computed_array(CELLS, "centroid-frame-rotor", n)
    geomutil.computed_array(CELLS, "centroid-frame-rotor", n, complex=True)


def undeclared_variant(db, n):
    geomutil.computed_array(CELLS, "centroid-frame-rotr", n)


def unregistered_frame(db, n):
    geomutil.set_cell_zone_transformation_recipes(CELLS, {"rotr": []})
    geomutil.computed_array(CELLS, "centroid-frame-rotr", n)


def declared_both_ways(db, n):
    geomutil.set_cell_zone_transformation_recipes(CELLS, {"rotor": ["velocity"]}, {"rotor": ["velocity"]})
    geomutil.computed_array(CELLS, "velocity-frame-rotor", n)


def unknown_frame_in_registry(db, n):
    geomutil.reference_frame_db().get_item("rotr")


def array_put_of_another_count(db, n):
    db.put(CELLS + "/velocity", np.zeros((n + 1, 3)))


CALLS = [
    (missing_item, geomutil.NotFound, begins("Exception: NotFound: find: " + CELLS + "/missing at /")),
    (missing_directory, geomutil.NotFound, begins("Exception: NotFound: directory, find<size_t>: /nowhere/size at /")),
    (wrong_type, geomutil.WrongType, begins("Exception: WrongType: get<int>: " + CELLS + "/solver-node-zone, found: string at /")),
    (longer_than_stored, geomutil.LengthError, begins("Exception:  LengthError: find: " + CELLS + "/velocity Expected: 9 Found: 5")),
    (variant_of_another_count, geomutil.LengthError,
     begins("Exception:  LengthError: find: " + CELLS + "/centroid-frame-rotor Expected: 6 Found: 5")),
    (first_read_with_another_count, geomutil.VariantLengthError,
     begins("Exception:  LengthError: find: centroid-frame-rotor Expected: 5 Found: 7")),
    (missing_complex_variant_read_as_real, geomutil.VariantTypeMismatch,
     begins("Exception: WrongType: find<Array<Vector<std::complex<double>, 3>>>: wave-frame-rotor, found: "
            "Array<Vector<double, 3>> at " + CELLS + "/: the read of wave-frame-rotor asked for Vector<double, 3>")),
    (real_variant_read_as_complex, geomutil.WrongType, begins("Exception: WrongType: find<Array<Vector<std::complex<double>, 3>>>: " + CELLS +
            "/centroid-frame-rotor, found: Array<Vector<double, 3>> at /")),
    (undeclared_variant, geomutil.NotFound, begins("Exception: NotFound: recipe function not found: " + CELLS + "/centroid-frame-rotr at /")),
    (unregistered_frame, geomutil.FrameNotRegistered, equals("invalid map<K, T> key")),
    (declared_both_ways, geomutil.RecursiveDependency, begins("RecursiveDependency: Access of invalid array ")),
    (unknown_frame_in_registry, geomutil.UnknownFrame, equals("invalid map<K, T> key")),
    (array_put_of_another_count, geomutil.LengthError,
     begins("Exception:  LengthError: get: " + CELLS + "/velocity Expected: 6 Found: 5")),
]


@pytest.mark.parametrize("call, cls, check", CALLS, ids=[c[0].__name__ for c in CALLS])
def test_real_calls_raise_the_kind_with_the_library_text(rotor_zone, call, cls, check):
    gc.collect()
    live = probe.live_array_references()
    with pytest.raises(cls) as caught:
        call(geomutil.Database(), rotor_zone)
    assert check(str(caught.value)), str(caught.value)
    # A failed call leaves no reference behind.
    assert probe.live_array_references() == live


def test_shape_errors_are_value_errors_naming_the_argument():
    frames = geomutil.reference_frame_db()
    with pytest.raises(ValueError, match=r"rotation: expected an array of shape \(3, 3\), got \(2, 3\)"):
        frames.update_or_add_item("rotor", np.zeros((2, 3)), [0, 0, 0])
    with pytest.raises(ValueError, match=r"expected an array of shape \(3,\) or \(n, 3\), got \(4, 2\)"):
        frames.transform_position_vector(np.zeros((4, 2)), "GlobalReferenceFrame", "GlobalReferenceFrame")
    with pytest.raises(ValueError, match=r"\(3, 2\) or \(n, 3, 2\)"):
        geomutil.tangent_reference_frame_db().transform_variable(np.zeros((4, 3)), "GlobalReferenceFrame",
                                                                 "GlobalReferenceFrame")
