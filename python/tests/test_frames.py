"""The frame registries and transforms from Python: both scalar kinds,
aliases, composition, single vectors and (n, 3) batches giving the same
bits, complex variables, and derivatives of the tangent kind."""
import numpy as np
import pytest

import geomutil

GLOBAL = "GlobalReferenceFrame"
Z = [0.0, 0.0, 1.0]


def bits(a):
    return np.ascontiguousarray(a).view(np.uint64)


@pytest.fixture
def frames():
    registry = geomutil.reference_frame_db()
    registry.update_or_add_item("rotor", geomutil.rotation_matrix(Z, -0.7), [0.25, -1.0, 0.5])
    registry.update_or_add_item("tilted", geomutil.rotation_matrix([0.6, 0.0, 0.8], 1.3), [0.0, 2.0, 0.0])
    return registry


def test_a_fresh_registry_holds_the_identity_only():
    registry = geomutil.ReferenceFrameDB()
    assert registry.keys() == [GLOBAL]
    t = registry.get_item(GLOBAL)
    assert t.quaternion == (1.0, 0.0, 0.0, 0.0)
    assert list(t.origin) == [0.0, 0.0, 0.0] and list(t.offset) == [0.0, 0.0, 0.0]


def test_the_two_process_wide_registries_are_independent_and_unique():
    assert geomutil.reference_frame_db() is geomutil.reference_frame_db()
    geomutil.reference_frame_db().add_default_item("only-double")
    assert "only-double" not in geomutil.tangent_reference_frame_db().keys()
    with pytest.raises(geomutil.UnknownFrame):
        geomutil.tangent_reference_frame_db().get_item("only-double")


def test_aliases_chain_and_keys_are_in_byte_order(frames):
    frames.set_alias("impeller", "rotor-alias")
    frames.set_alias("rotor-alias", "rotor")
    assert frames.get_item("impeller").quaternion == frames.get_item("rotor").quaternion
    frames.add_default_item("B")
    frames.add_default_item("a")
    frames.add_default_item("")
    assert frames.keys() == ["", "B", GLOBAL, "a", "rotor", "tilted"]
    frames.remove_alias("rotor-alias")
    with pytest.raises(geomutil.UnknownFrame):
        frames.get_item("impeller")


def test_an_unknown_frame_writes_the_registry_line(frames, capfd):
    frames.set_alias("x", "missing")
    with pytest.raises(geomutil.UnknownFrame, match=r"^invalid map<K, T> key$"):
        frames.get_item("x")
    assert capfd.readouterr().err == "Out of Range error for key missing. invalid map<K, T> key\n"


def test_print_info_lists_frames_and_aliases(capfd):
    registry = geomutil.ReferenceFrameDB()
    registry.set_alias("fluid", GLOBAL)
    registry.print_info()
    assert capfd.readouterr().out.splitlines() == [
        "key: " + GLOBAL, "   Quaternion: (1,0,0,0)", "   Vector: {0, 0, 0}", "Aliases:",
        "alias: fluid  source: " + GLOBAL]


CASES = [("rotor", GLOBAL), (GLOBAL, "rotor"), ("rotor", "tilted"), ("tilted", "tilted")]


@pytest.mark.parametrize("a, b", CASES)
def test_a_batch_gives_the_bits_of_single_calls(frames, a, b):
    rng = np.random.default_rng(7)
    points = rng.standard_normal((17, 3)) * 10.0
    waves = rng.standard_normal((17, 3)) + 1j * rng.standard_normal((17, 3))
    positions = frames.transform_position_vector(points, a, b)
    variables = frames.transform_variable(points, a, b)
    complex_variables = frames.transform_variable(waves, a, b)
    assert positions.shape == variables.shape == (17, 3) and complex_variables.dtype == np.complex128
    for i in range(len(points)):
        assert np.array_equal(bits(positions[i]), bits(frames.transform_position_vector(points[i], a, b)))
        assert np.array_equal(bits(variables[i]), bits(frames.transform_variable(points[i], a, b)))
        # Complex vectors rotate their real and imaginary parts alike.
        real = frames.transform_variable(waves[i].real.copy(), a, b)
        imag = frames.transform_variable(waves[i].imag.copy(), a, b)
        assert np.array_equal(bits(complex_variables[i]), bits(real + 1j * imag))


@pytest.mark.parametrize("a, b", CASES)
def test_composed_transforms_map_like_the_registry(frames, a, b):
    p = np.array([0.3, -2.0, 1.5])
    by_transform = frames.get_vector_transform(a, b, True).transform_position_vector(p)
    assert np.array_equal(bits(by_transform), bits(frames.transform_position_vector(p, a, b)))
    rotated = frames.get_vector_transform(a, b).transform_variable(p)
    assert np.array_equal(bits(rotated), bits(frames.transform_variable(p, a, b)))
    # And both roads invert: there and back again within rounding.
    back = frames.transform_position_vector(frames.transform_position_vector(p, a, b), b, a)
    np.testing.assert_allclose(back, p, rtol=0, atol=1e-14)


def test_a_frames_item_maps_global_positions_to_its_coordinates():
    # The registry calls that road the one from the frame to the global frame.
    registry = geomutil.ReferenceFrameDB()
    registry.update_or_add_item("quarter", geomutil.rotation_matrix(Z, -np.pi / 2), [0.0, 0.0, 0.0])
    np.testing.assert_allclose(registry.transform_position_vector([1.0, 0.0, 0.0], "quarter", GLOBAL),
                               [0.0, -1.0, 0.0], atol=1e-15)
    np.testing.assert_allclose(registry.transform_position_vector([1.0, 0.0, 0.0], GLOBAL, "quarter"),
                               [0.0, 1.0, 0.0], atol=1e-15)


@pytest.mark.parametrize("angle", [0.0, 0.6, -2.5])
def test_a_frame_from_its_pose_maps_its_origin_to_zero_and_its_axes_to_the_unit_vectors(angle):
    centre = np.array([1.5, -0.5, 2.0])
    registry = geomutil.ReferenceFrameDB()
    registry.set_item("rotor", geomutil.frame_from_pose(geomutil.rotation_matrix(Z, angle), centre))
    np.testing.assert_allclose(registry.transform_position_vector(centre, "rotor", GLOBAL), [0, 0, 0], atol=1e-15)
    axis = [np.cos(angle), np.sin(angle), 0.0]
    np.testing.assert_allclose(registry.transform_variable(axis, "rotor", GLOBAL), [1, 0, 0], atol=1e-15)
    tangent = geomutil.tangent_frame_from_pose(
        geomutil.tangent_rotation_matrix(np.stack([Z, np.zeros(3)], axis=-1), (angle, 1.0)),
        np.stack([centre, np.zeros(3)], axis=-1))
    np.testing.assert_array_equal(np.asarray(tangent.quaternion)[:, 0],
                                  registry.get_item("rotor").quaternion)


def test_transform_values_and_operators():
    t = geomutil.Transform(geomutil.rotation_matrix(Z, np.pi / 2), [1.0, 2.0, 3.0])
    np.testing.assert_allclose(t.quaternion, (np.sqrt(0.5), 0.0, 0.0, np.sqrt(0.5)), rtol=1e-15)
    assert list(t.origin) == [1.0, 2.0, 3.0]
    t.offset = [0.0, 0.0, 1.0]
    np.testing.assert_allclose(t.transform_position_vector([1.0, 0.0, 0.0]), [0.0, 1.0, 1.0], atol=1e-15)
    identity = t - t
    np.testing.assert_allclose(identity.quaternion, (1.0, 0.0, 0.0, 0.0), atol=1e-15)
    half = t + t
    accumulated = geomutil.Transform(1.0, 0.0, 0.0, 0.0)
    accumulated += t
    accumulated += t
    assert accumulated.quaternion == (t + t).quaternion
    np.testing.assert_allclose(half.transform_variable([1.0, 0.0, 0.0]), [-1.0, 0.0, 0.0], atol=1e-15)
    np.testing.assert_allclose(t.inverted().transform_variable(t.transform_variable([0.2, 0.4, 0.6])),
                               [0.2, 0.4, 0.6], atol=1e-15)
    assert geomutil.Transform().quaternion == (0.0, 0.0, 0.0, 0.0)
    assert str(geomutil.Transform(1, 0, 0, 0)) == "Quaternion: (1,0,0,0)\nVector: {0, 0, 0}\n"


def test_tangent_derivatives_match_a_central_difference():
    registry = geomutil.tangent_reference_frame_db()
    axis = np.array([[0.0, 0.0], [0.0, 0.0], [1.0, 0.0]])
    angle, h = 0.4, 1e-6
    registry.update_or_add_item("rotor", geomutil.tangent_rotation_matrix(axis, (angle, 1.0)), np.zeros((3, 2)))
    points = np.zeros((4, 3, 2))
    points[..., 0] = np.random.default_rng(3).standard_normal((4, 3))
    mapped = registry.transform_position_vector(points, GLOBAL, "rotor")
    assert mapped.shape == (4, 3, 2)

    def values_at(a):
        plain = geomutil.ReferenceFrameDB()
        plain.update_or_add_item("rotor", geomutil.rotation_matrix(Z, a), [0.0, 0.0, 0.0])
        return plain.transform_position_vector(points[..., 0].copy(), GLOBAL, "rotor")

    np.testing.assert_array_equal(mapped[..., 0], values_at(angle))
    central = (values_at(angle + h) - values_at(angle - h)) / (2 * h)
    np.testing.assert_allclose(mapped[..., 1], central, rtol=0, atol=1e-8)
    single = registry.transform_variable(points[0], GLOBAL, "rotor")
    np.testing.assert_array_equal(single, registry.transform_variable(points, GLOBAL, "rotor")[0])


@pytest.mark.parametrize("kind", ["double", "tangent"])
def test_motions_round_trip_and_revisions_follow_changes(kind):
    if kind == "double":
        registry, motion_class, lift = geomutil.ReferenceFrameDB(), geomutil.FrameMotion, np.asarray
        rotation = geomutil.rotation_matrix(Z, 0.2)
    else:
        registry, motion_class = geomutil.TangentReferenceFrameDB(), geomutil.TangentFrameMotion
        lift = lambda v: np.stack([np.asarray(v, dtype=float), np.zeros(3)], axis=-1)  # noqa: E731
        rotation = geomutil.tangent_rotation_matrix(lift(Z), (0.2, 1.0))
    registry.update_or_add_item("rotor", rotation, lift([0.0, 0.0, 0.0]))
    pose = registry.pose_revision("rotor")
    assert pose != 0 and not registry.has_motion("rotor") and registry.motion_revision("rotor") == 0
    at_rest = registry.get_motion("rotor")
    assert at_rest.translational_velocity is None and at_rest.angular_acceleration is None
    np.testing.assert_array_equal(at_rest.angular_velocity, lift([0.0, 0.0, 0.0]))

    spin = motion_class(angular_velocity=lift([0.0, 0.0, 2.0]), centre=lift([1.0, 0.0, 0.0]),
                        translational_velocity=lift([0.0, 0.5, 0.0]))
    registry.set_motion("rotor", spin)
    got = registry.get_motion("rotor")
    np.testing.assert_array_equal(got.angular_velocity, lift([0.0, 0.0, 2.0]))
    np.testing.assert_array_equal(got.centre, lift([1.0, 0.0, 0.0]))
    np.testing.assert_array_equal(got.translational_velocity, lift([0.0, 0.5, 0.0]))
    assert got.angular_acceleration is None
    motion = registry.motion_revision("rotor")
    assert registry.has_motion("rotor") and motion != 0
    # A new transform is a new pose; the motion stays.
    registry.update_or_add_item("rotor", rotation, lift([0.0, 0.0, 1.0]))
    assert registry.pose_revision("rotor") > pose and registry.motion_revision("rotor") == motion
    registry.remove_motion("rotor")
    assert not registry.has_motion("rotor") and registry.motion_revision("rotor") == 0
    with pytest.raises(geomutil.UnknownFrame, match=r'^ReferenceFrameDB::setMotion: frame "rotr" is not registered$'):
        registry.set_motion("rotr", spin)
    with pytest.raises(geomutil.UnknownFrame, match=r'^ReferenceFrameDB::getMotion: frame "rotr" is not registered$'):
        registry.get_motion("rotr")
    assert registry.pose_revision("rotr") == 0
