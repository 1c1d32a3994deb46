! The frame calls of the Fortran module beyond the road: a frame's motion
! set and read back (with and without its optional parts), its revisions,
! names and the mapping of vectors in both directions, and a failure's
! status and text.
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
  call expect(gu_map_positions("spinner", "GlobalReferenceFrame", points, there) == GU_OK, "map there")
  call expect(gu_map_positions("GlobalReferenceFrame", "spinner", there, back) == GU_OK, "map back")
  call expect(all(abs(back - points) < 1.0e-12_c_double), "there and back")

  ! A failure: its status and the registry's text.
  call expect(gu_frame_set_motion("nowhere", w, c) == GU_OUT_OF_RANGE, "motion of a missing frame")
  call expect(gu_last_error() == 'ReferenceFrameDB::setMotion: frame "nowhere" is not registered', &
              "its text: " // gu_last_error())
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
