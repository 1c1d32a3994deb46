! The road of road.c through the Fortran module, printed the same way: the
! bits of every double of every array read, one element a line.
program road
  use, intrinsic :: iso_c_binding
  use, intrinsic :: iso_fortran_env, only: int64, error_unit
  use geomutil
  implicit none

  character(len=*), parameter :: cells = "/mesh/cells/rotor", nodes = "/mesh/nodes/rotor"
  integer(c_int64_t), parameter :: cell_count = 4, node_count = 8
  real(c_double), parameter :: pi = 3.141592653589793_c_double
  character(len=1) :: none(0)
  character(len=:), allocatable :: declared(:)
  integer :: i

  ! 1. The zones: directories first, then items and arrays.
  call check(gu_make_dir(cells), "cells")
  call check(gu_make_dir(nodes), "nodes")
  call check(gu_set_strings("/face-zones", none), "face zones")
  call check(gu_set_strings("/node-zones", [nodes]), "node zones")
  call check(gu_set_size(cells // "/size", cell_count), "cell size")
  call check(gu_set_size(nodes // "/size", node_count), "node size")
  call check(gu_set_string(cells // "/solver-node-zone", nodes), "solver node zone")
  call store_ring(cells, "centroid", cell_count)
  call store_ring(nodes, "node-coord", node_count)
  call store_ring(cells, "velocity", cell_count)
  call store_ring(nodes, "velocity", node_count)
  call check(gu_catalogue(cells, "velocity", "Vector", "Real", "Velocity"), "catalogue")
  call check(gu_catalogue(nodes, "velocity", "Vector", "Real", "Velocity"), "catalogue")

  ! 2. The frame.
  call place_rotor(pi / 2)

  ! 3. Declare; nothing is computed yet.
  call check(gu_set_cell_zone_recipes(cells, ["rotor"], ["velocity"], none, none), "declare")
  call check(gu_list(cells // "/recipe", declared), "list")
  do i = 1, size(declared)
    write (*, '(a)') "declared " // cells // "/" // trim(declared(i))
  end do
  deallocate(declared)

  ! 4. Read: the first read computes the variant.
  call print_variant(cells, "centroid-frame-rotor", cell_count)
  call print_variant(cells, "velocity-frame-rotor", cell_count)

  ! 5. The frame moves: the registry tells the recipes that name it, and the
  !    next read computes again.
  call place_rotor(pi)
  call print_variant(cells, "centroid-frame-rotor", cell_count)
  call print_variant(cells, "velocity-frame-rotor", cell_count)
  call print_variant(nodes, "node-coord-frame-rotor", node_count)
  call print_variant(nodes, "velocity-frame-rotor", node_count)

contains

  ! Stops the road at the first failure, with the library's text.
  subroutine check(status, what)
    integer(c_int), intent(in) :: status
    character(len=*), intent(in) :: what
    if (status == GU_OK) return
    write (error_unit, '(a)') "road: " // what // ": " // gu_status_name(status) // ": " // gu_last_error()
    stop 1
  end subroutine check

  ! A frame turned by `angle` about z, its origin on the axis.
  subroutine place_rotor(angle)
    real(c_double), intent(in) :: angle
    real(c_double) :: rotation(3, 3)
    call check(gu_rotation_matrix([0.0_c_double, 0.0_c_double, 1.0_c_double], -angle, rotation), "rotation")
    call check(gu_frame_set("rotor", rotation, [0.0_c_double, 0.0_c_double, 0.0_c_double]), "frame")
  end subroutine place_rotor

  ! An array of n elements in a zone, filled with points on the unit circle.
  subroutine store_ring(zone, name, n)
    character(len=*), intent(in) :: zone, name
    integer(c_int64_t), intent(in) :: n
    type(c_ptr) :: array
    real(c_double), pointer :: ring(:, :)
    real(c_double) :: a
    integer(c_int64_t) :: k
    call check(gu_array_get(zone // "/" // name, n, array, ring), name)
    do k = 1, n
      a = ((2.0_c_double * pi) * real(k - 1, c_double)) / real(n, c_double)
      ring(:, k) = [cos(a), sin(a), 0.0_c_double]
    end do
    call gu_array_release(array)
  end subroutine store_ring

  ! Reads a variant and prints every component's bits, one element a line.
  subroutine print_variant(zone, name, n)
    character(len=*), intent(in) :: zone, name
    integer(c_int64_t), intent(in) :: n
    type(c_ptr) :: array
    real(c_double), pointer :: values(:, :)
    integer :: k, c
    character(len=20) :: index
    character(len=17) :: bits(3)
    call check(gu_computed_array(zone, name, n, .false., array, values), name)
    do k = 1, size(values, 2)
      write (index, '(i0)') k - 1
      do c = 1, 3
        write (bits(c), '(1x, z16.16)') transfer(values(c, k), 0_int64)
      end do
      write (*, '(a)') name // " " // trim(index) // bits(1) // bits(2) // bits(3)
    end do
    call gu_array_release(array)
  end subroutine print_variant

end program road
