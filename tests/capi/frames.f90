! The frame calls of the Fortran module beyond the road: a frame's motion
! set and read back (with and without its optional parts), its revisions,
! names and the mapping of vectors in both directions, and a failure's
! status and text; the same calls of the tangent registry, transforms set
! from their parts, and aliases in both registries; a computed read whose
! names are padded with blanks.
program frames
  use, intrinsic :: iso_c_binding
  use, intrinsic :: iso_fortran_env, only: error_unit
  use geomutil
  implicit none

  real(c_double) :: rotation(3, 3), w(3), c(3), v(3), a(3), there(3, 2), back(3, 2)
  real(c_double), parameter :: points(3, 2) = reshape([1.0_c_double, 2.0_c_double, 3.0_c_double, &
                                                       -0.5_c_double, 0.25_c_double, 4.0_c_double], [3, 2])
  logical :: has_v, has_a, has
  integer(c_int64_t) :: pose, motion
  character(len=:), allocatable :: names(:)
  type(gu_tangent) :: tw(3), tc(3), tv(3), ta(3), tq(4), to(3), tf(3)
  real(c_double) :: q(4), o(3), f(3)
  type(c_ptr) :: handle
  real(c_double), pointer :: values(:, :)
  ! Each registry call must pass name(1:len_trim(name)), not the blanks.
  character(len=24) :: zone_name = "/padded", array_name = "zeros"
  integer :: i
  integer :: failures = 0

  call expect(gu_rotation_matrix([0.0_c_double, 0.0_c_double, 1.0_c_double], 0.5_c_double, rotation) == GU_OK, &
              "rotation")
  call expect(gu_frame_set("spinner", rotation, [1.0_c_double, 0.0_c_double, 0.0_c_double]) == GU_OK, "set")

  ! A motion with a velocity and no acceleration reads back as given.
  call expect(gu_frame_set_motion("spinner", [0.0_c_double, 0.0_c_double, 2.0_c_double], &
                                  [1.0_c_double, 0.0_c_double, 0.0_c_double], &
                                  translational_velocity=[0.5_c_double, 0.0_c_double, 0.0_c_double]) == GU_OK, &
              "set motion")
  call expect(gu_frame_get_motion("spinner", w, c, v, has_v, a, has_a) == GU_OK, "get motion")
  call expect(all(w == [0.0_c_double, 0.0_c_double, 2.0_c_double]) .and. all(c == [1.0_c_double, 0.0_c_double, &
              0.0_c_double]) .and. all(v == [0.5_c_double, 0.0_c_double, 0.0_c_double]) .and. all(a == 0.0_c_double), &
              "motion values")
  call expect(has_v .and. .not. has_a, "motion parts")
  call expect(gu_frame_revisions("spinner", pose, motion) == GU_OK .and. pose /= 0 .and. motion /= 0, "revisions")
  call expect(gu_frame_remove_motion("spinner") == GU_OK, "remove motion")
  call expect(gu_frame_has_motion("spinner", has) == GU_OK .and. .not. has, "at rest")

  ! Names in byte order; vectors there and back again.
  call expect(gu_frame_names(names) == GU_OK, "names")
  call expect(size(names) == 2, "two frames")
  call expect(trim(names(1)) == "GlobalReferenceFrame" .and. trim(names(2)) == "spinner", "names listed")
  ! A main program's variables are never deallocated by themselves, and the
  ! leak checker would count the list.
  deallocate(names)
  call expect(gu_map_positions("spinner", "GlobalReferenceFrame", points, there) == GU_OK, "map there")
  call expect(gu_map_positions("GlobalReferenceFrame", "spinner", there, back) == GU_OK, "map back")
  call expect(all(abs(back - points) < 1.0e-12_c_double), "there and back")

  ! A failure: its status and the registry's text.
  call expect(gu_frame_set_motion("nowhere", w, c) == GU_OUT_OF_RANGE, "motion of a missing frame")
  call expect(gu_last_error() == 'ReferenceFrameDB::setMotion: frame "nowhere" is not registered', &
              "its text: " // gu_last_error())

  ! A transform set from its parts reads back through an alias, in both
  ! registries; the alias is gone once removed (or all are cleared).
  call expect(gu_frame_set_transform("parts", [0.5_c_double, 0.5_c_double, -0.5_c_double, 0.5_c_double], &
                                     [1.0_c_double, 2.0_c_double, 3.0_c_double], &
                                     [4.0_c_double, 5.0_c_double, 6.0_c_double]) == GU_OK, "set transform")
  call expect(gu_alias_set("nickname", "parts") == GU_OK, "alias")
  call expect(gu_frame_get("nickname", q, o, f) == GU_OK, "get through the alias")
  call expect(all(q == [0.5_c_double, 0.5_c_double, -0.5_c_double, 0.5_c_double]) .and. &
              all(o == [1.0_c_double, 2.0_c_double, 3.0_c_double]) .and. &
              all(f == [4.0_c_double, 5.0_c_double, 6.0_c_double]), "transform read back")
  call expect(gu_alias_remove("nickname") == GU_OK, "alias removed")
  call expect(gu_frame_get("nickname", q, o, f) == GU_OUT_OF_RANGE, "no alias left")
  call expect(gu_frame_remove("parts") == GU_OK, "frame removed")

  tq = [gu_tangent(0.5_c_double, 1.0_c_double), gu_tangent(0.5_c_double, -1.0_c_double), &
        gu_tangent(-0.5_c_double, 1.0_c_double), gu_tangent(0.5_c_double, -1.0_c_double)]
  call expect(gu_tangent_frame_set_transform("tparts", tq, [(gu_tangent(real(i, c_double), 0.25_c_double), i = 1, 3)], &
                                             [(gu_tangent(real(i + 3, c_double), -0.5_c_double), i = 1, 3)]) == GU_OK, &
              "tangent set transform")
  call expect(gu_tangent_alias_set("tnick", "tparts") == GU_OK, "tangent alias")
  call expect(gu_tangent_frame_get("tnick", tq, to, tf) == GU_OK, "tangent get through the alias")
  call expect(all(tq%value == [0.5_c_double, 0.5_c_double, -0.5_c_double, 0.5_c_double]) .and. &
              all(tq%derivative == [1.0_c_double, -1.0_c_double, 1.0_c_double, -1.0_c_double]), &
              "tangent quaternion read back")
  call expect(all(to%value == [1.0_c_double, 2.0_c_double, 3.0_c_double]) .and. all(to%derivative == 0.25_c_double) &
              .and. all(tf%value == [4.0_c_double, 5.0_c_double, 6.0_c_double]) .and. &
              all(tf%derivative == -0.5_c_double), "tangent origin and offset read back")
  call expect(gu_tangent_alias_remove("tnick") == GU_OK, "tangent alias removed")
  call expect(gu_tangent_frame_get("tnick", tq, to, tf) == GU_OUT_OF_RANGE, "no tangent alias left")
  call expect(gu_tangent_alias_set("tnick", "tparts") == GU_OK .and. gu_tangent_alias_clear() == GU_OK, &
              "tangent aliases cleared")
  call expect(gu_tangent_frame_get("tnick", tq, to, tf) == GU_OUT_OF_RANGE, "none after clearing")
  ! The double registry does not see the tangent registry's frame.
  call expect(gu_frame_get("tparts", q, o, f) == GU_OUT_OF_RANGE, "registries apart")

  ! The tangent registry's own names, and a frame's motion there.
  call expect(gu_tangent_frame_add_default("tspinner") == GU_OK, "tangent default frame")
  call expect(gu_tangent_frame_names(names) == GU_OK, "tangent names")
  call expect(size(names) == 3, "three tangent frames")
  if (size(names) == 3) call expect(trim(names(1)) == "GlobalReferenceFrame" .and. trim(names(2)) == "tparts" &
                                    .and. trim(names(3)) == "tspinner", "tangent names listed")
  deallocate(names)
  call expect(gu_tangent_frame_set_motion("tspinner", [(gu_tangent(0.0_c_double, 0.0_c_double), i = 1, 2), &
                                          gu_tangent(2.0_c_double, 1.0_c_double)], &
                                          [(gu_tangent(0.0_c_double, 0.0_c_double), i = 1, 3)], &
                                          angular_acceleration=[(gu_tangent(0.0_c_double, 0.5_c_double), i = 1, 3)]) &
              == GU_OK, "tangent set motion")
  call expect(gu_tangent_frame_get_motion("tspinner", tw, tc, tv, has_v, ta, has_a) == GU_OK, "tangent get motion")
  call expect(tw(3)%value == 2.0_c_double .and. tw(3)%derivative == 1.0_c_double .and. &
              all(ta%derivative == 0.5_c_double) .and. all(tv%value == 0.0_c_double), "tangent motion values")
  call expect(.not. has_v .and. has_a, "tangent motion parts")
  call expect(gu_tangent_frame_has_motion("tspinner", has) == GU_OK .and. has, "tangent moving")
  call expect(gu_tangent_frame_revisions("tspinner", pose, motion) == GU_OK .and. motion /= 0, "tangent revisions")
  call expect(gu_tangent_frame_remove_motion("tspinner") == GU_OK, "tangent remove motion")
  call expect(gu_tangent_frame_has_motion("tspinner", has) == GU_OK .and. .not. has, "tangent at rest")
  call expect(gu_tangent_frame_set_motion("nowhere", tw, tc) == GU_OUT_OF_RANGE, "tangent motion of a missing frame")
  call expect(gu_tangent_frame_remove("tspinner") == GU_OK .and. gu_tangent_frame_remove("tparts") == GU_OK, &
              "tangent frames removed")
  call expect(gu_tangent_frame_print() == GU_OK, "tangent listing")

  ! A computed read of names padded with blanks reads the names themselves.
  call expect(gu_make_dir(zone_name) == GU_OK, "zone")
  call expect(gu_computed_array(zone_name, array_name, 2_c_int64_t, .true., handle, values) == GU_OK, &
              "padded read: " // gu_last_error())
  if (associated(values)) call expect(all(shape(values) == [3, 2]) .and. all(values == 0.0_c_double), "zeros read")
  call gu_array_release(handle)
  call expect(gu_list("/padded", names) == GU_OK, "listed")
  call expect(size(names) == 1, "one array")
  if (size(names) == 1) call expect(names(1) == "zeros", "named without blanks: " // names(1))
  deallocate(names)
  if (failures /= 0) stop 1

contains

  subroutine expect(condition, what)
    logical, intent(in) :: condition
    character(len=*), intent(in) :: what
    if (condition) return
    write (error_unit, '(a)') "frames: failed: " // what
    failures = failures + 1
  end subroutine expect

end program frames
