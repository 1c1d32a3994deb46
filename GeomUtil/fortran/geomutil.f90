! The Fortran module of GeomUtil: the C interface (<GeomUtil/geomutil_c.h>)
! through iso_c_binding, with Fortran texts and arrays.
!
! Every function returns the C interface's status (GU_OK is 0); after a
! failure gu_last_error() is the library's complete text. Texts are passed
! without their trailing blanks. Vectors are real(c_double),
! dimension(3, n) arrays (complex: complex(c_double_complex), tangent:
! type(gu_tangent)), passed to the library and handed out by it without
! copies: a contiguous array goes through as it is, and a computed array is
! a pointer into the store, valid until its handle is released with
! gu_array_release. Rotation matrices are the mathematical R(i, j).
! A frame-to-variables map is two arrays of the same size: pair i adds
! variable i to frame i's list; a blank variable names the frame alone.
module geomutil
  use, intrinsic :: iso_c_binding
  implicit none
  private

  integer(c_int), parameter, public :: GU_OK = 0, GU_NOT_FOUND = 1, GU_WRONG_TYPE = 2, &
    GU_LENGTH_ERROR = 3, GU_DATABASE_ERROR = 4, GU_ARRAY_MEMORY_ERROR = 5, GU_RECURSIVE_DEPENDENCY = 6, &
    GU_FRAME_NOT_REGISTERED = 7, GU_OUT_OF_RANGE = 8, GU_INVALID_ARGUMENT = 9, GU_LOGIC_ERROR = 10, &
    GU_NO_MEMORY = 11, GU_ERROR = 12

  !> A tangent-kind scalar: a value and its derivative.
  type, bind(C), public :: gu_tangent
    real(c_double) :: value
    real(c_double) :: derivative
  end type gu_tangent

  public :: gu_interface_version, gu_library_version, gu_last_error, gu_last_error_advice, gu_status_name
  public :: gu_rotation_matrix, gu_frame_set, gu_frame_set_transform, gu_frame_get, gu_frame_add_default, &
    gu_frame_remove, gu_frame_names, gu_frame_print, gu_alias_set, gu_alias_remove, gu_alias_clear
  public :: gu_frame_set_motion, gu_frame_remove_motion, gu_frame_get_motion, gu_frame_has_motion, gu_frame_revisions
  public :: gu_map_positions, gu_map_vectors, gu_map_complex_vectors
  public :: gu_tangent_rotation_matrix, gu_tangent_frame_set, gu_tangent_frame_set_transform, gu_tangent_frame_get, &
    gu_tangent_frame_add_default, gu_tangent_frame_remove, gu_tangent_frame_names, gu_tangent_frame_print, &
    gu_tangent_alias_set, gu_tangent_alias_remove, gu_tangent_alias_clear
  public :: gu_tangent_frame_set_motion, gu_tangent_frame_remove_motion, gu_tangent_frame_get_motion, &
    gu_tangent_frame_has_motion, gu_tangent_frame_revisions
  public :: gu_tangent_map_positions, gu_tangent_map_vectors
  public :: gu_make_dir, gu_exists, gu_list, gu_remove, gu_touch, gu_set_size, gu_get_size, gu_set_int, &
    gu_get_int, gu_set_string, gu_get_string, gu_set_strings, gu_get_strings
  public :: gu_array_get, gu_complex_array_get, gu_array_release, gu_catalogue, gu_set_memory_limit, &
    gu_get_memory_limit
  public :: gu_set_cell_zone_recipes, gu_set_face_zone_recipes, gu_set_node_zones_recipes, &
    gu_computed_array, gu_computed_complex_array

  interface
    function gu_interface_version() bind(C, name="gu_interface_version")
      import :: c_int
      integer(c_int) :: gu_interface_version
    end function
    function gu_library_version() bind(C, name="gu_library_version")
      import :: c_int
      integer(c_int) :: gu_library_version
    end function
    function c_last_error() bind(C, name="gu_last_error")
      import :: c_ptr
      type(c_ptr) :: c_last_error
    end function
    function c_last_error_advice() bind(C, name="gu_last_error_advice")
      import :: c_ptr
      type(c_ptr) :: c_last_error_advice
    end function
    function c_status_name(status) bind(C, name="gu_status_name")
      import :: c_ptr, c_int
      integer(c_int), value :: status
      type(c_ptr) :: c_status_name
    end function
    function c_strlen(text) bind(C, name="strlen")
      import :: c_ptr, c_size_t
      type(c_ptr), value :: text
      integer(c_size_t) :: c_strlen
    end function
    function c_strings_count(list) bind(C, name="gu_strings_count")
      import :: c_ptr, c_size_t
      type(c_ptr), value :: list
      integer(c_size_t) :: c_strings_count
    end function
    function c_strings_at(list, i) bind(C, name="gu_strings_at")
      import :: c_ptr, c_size_t
      type(c_ptr), value :: list
      integer(c_size_t), value :: i
      type(c_ptr) :: c_strings_at
    end function
    subroutine c_strings_release(list) bind(C, name="gu_strings_release")
      import :: c_ptr
      type(c_ptr), value :: list
    end subroutine

    function c_rotation_matrix(axis, angle, rotation) bind(C, name="gu_rotation_matrix")
      import :: c_int, c_double
      real(c_double), intent(in) :: axis(3)
      real(c_double), value :: angle
      real(c_double), intent(out) :: rotation(9)
      integer(c_int) :: c_rotation_matrix
    end function
    function c_frame_set(name, rotation, origin) bind(C, name="gu_frame_set")
      import :: c_int, c_double, c_char
      character(kind=c_char), intent(in) :: name(*)
      real(c_double), intent(in) :: rotation(9), origin(3)
      integer(c_int) :: c_frame_set
    end function
    function c_frame_get(name, quaternion, origin, offset) bind(C, name="gu_frame_get")
      import :: c_int, c_double, c_char
      character(kind=c_char), intent(in) :: name(*)
      real(c_double), intent(out) :: quaternion(4), origin(3), offset(3)
      integer(c_int) :: c_frame_get
    end function
    function c_frame_set_transform(name, quaternion, origin, offset) bind(C, name="gu_frame_set_transform")
      import :: c_int, c_double, c_char
      character(kind=c_char), intent(in) :: name(*)
      real(c_double), intent(in) :: quaternion(4), origin(3), offset(3)
      integer(c_int) :: c_frame_set_transform
    end function
    function c_frame_set_motion(name, angular_velocity, centre, translational_velocity, angular_acceleration) &
        bind(C, name="gu_frame_set_motion")
      import :: c_int, c_char, c_double, c_ptr
      character(kind=c_char), intent(in) :: name(*)
      real(c_double), intent(in) :: angular_velocity(3), centre(3)
      type(c_ptr), value :: translational_velocity, angular_acceleration
      integer(c_int) :: c_frame_set_motion
    end function
    function c_frame_get_motion(name, angular_velocity, centre, translational_velocity, has_translation, &
        angular_acceleration, has_acceleration) bind(C, name="gu_frame_get_motion")
      import :: c_int, c_char, c_double
      character(kind=c_char), intent(in) :: name(*)
      real(c_double), intent(out) :: angular_velocity(3), centre(3), translational_velocity(3), angular_acceleration(3)
      integer(c_int), intent(out) :: has_translation, has_acceleration
      integer(c_int) :: c_frame_get_motion
    end function
    function gu_frame_print() bind(C, name="gu_frame_print")
      import :: c_int
      integer(c_int) :: gu_frame_print
    end function
    function gu_alias_clear() bind(C, name="gu_alias_clear")
      import :: c_int
      integer(c_int) :: gu_alias_clear
    end function

    function c_tangent_rotation_matrix(axis, angle, rotation) bind(C, name="gu_tangent_rotation_matrix")
      import :: c_int, gu_tangent
      type(gu_tangent), intent(in) :: axis(3), angle
      type(gu_tangent), intent(out) :: rotation(9)
      integer(c_int) :: c_tangent_rotation_matrix
    end function
    function c_tangent_frame_set(name, rotation, origin) bind(C, name="gu_tangent_frame_set")
      import :: c_int, c_char, gu_tangent
      character(kind=c_char), intent(in) :: name(*)
      type(gu_tangent), intent(in) :: rotation(9), origin(3)
      integer(c_int) :: c_tangent_frame_set
    end function
    function c_tangent_frame_set_transform(name, quaternion, origin, offset) &
        bind(C, name="gu_tangent_frame_set_transform")
      import :: c_int, c_char, gu_tangent
      character(kind=c_char), intent(in) :: name(*)
      type(gu_tangent), intent(in) :: quaternion(4), origin(3), offset(3)
      integer(c_int) :: c_tangent_frame_set_transform
    end function
    function c_tangent_frame_get(name, quaternion, origin, offset) bind(C, name="gu_tangent_frame_get")
      import :: c_int, c_char, gu_tangent
      character(kind=c_char), intent(in) :: name(*)
      type(gu_tangent), intent(out) :: quaternion(4), origin(3), offset(3)
      integer(c_int) :: c_tangent_frame_get
    end function
    function c_tangent_frame_set_motion(name, angular_velocity, centre, translational_velocity, &
        angular_acceleration) bind(C, name="gu_tangent_frame_set_motion")
      import :: c_int, c_char, c_ptr, gu_tangent
      character(kind=c_char), intent(in) :: name(*)
      type(gu_tangent), intent(in) :: angular_velocity(3), centre(3)
      type(c_ptr), value :: translational_velocity, angular_acceleration
      integer(c_int) :: c_tangent_frame_set_motion
    end function
    function c_tangent_frame_get_motion(name, angular_velocity, centre, translational_velocity, has_translation, &
        angular_acceleration, has_acceleration) bind(C, name="gu_tangent_frame_get_motion")
      import :: c_int, c_char, gu_tangent
      character(kind=c_char), intent(in) :: name(*)
      type(gu_tangent), intent(out) :: angular_velocity(3), centre(3), translational_velocity(3), &
        angular_acceleration(3)
      integer(c_int), intent(out) :: has_translation, has_acceleration
      integer(c_int) :: c_tangent_frame_get_motion
    end function
    function gu_tangent_frame_print() bind(C, name="gu_tangent_frame_print")
      import :: c_int
      integer(c_int) :: gu_tangent_frame_print
    end function
    function gu_tangent_alias_clear() bind(C, name="gu_tangent_alias_clear")
      import :: c_int
      integer(c_int) :: gu_tangent_alias_clear
    end function

    function c_exists(path, exists) bind(C, name="gu_exists")
      import :: c_int, c_char
      character(kind=c_char), intent(in) :: path(*)
      integer(c_int), intent(out) :: exists
      integer(c_int) :: c_exists
    end function
    function c_list(path, names) bind(C, name="gu_list")
      import :: c_int, c_char, c_ptr
      character(kind=c_char), intent(in) :: path(*)
      type(c_ptr), intent(out) :: names
      integer(c_int) :: c_list
    end function
    function c_set_size(path, value) bind(C, name="gu_set_size")
      import :: c_int, c_char, c_int64_t
      character(kind=c_char), intent(in) :: path(*)
      integer(c_int64_t), value :: value
      integer(c_int) :: c_set_size
    end function
    function c_get_size(path, value) bind(C, name="gu_get_size")
      import :: c_int, c_char, c_int64_t
      character(kind=c_char), intent(in) :: path(*)
      integer(c_int64_t), intent(out) :: value
      integer(c_int) :: c_get_size
    end function
    function c_set_int(path, value) bind(C, name="gu_set_int")
      import :: c_int, c_char
      character(kind=c_char), intent(in) :: path(*)
      integer(c_int), value :: value
      integer(c_int) :: c_set_int
    end function
    function c_get_int(path, value) bind(C, name="gu_get_int")
      import :: c_int, c_char
      character(kind=c_char), intent(in) :: path(*)
      integer(c_int), intent(out) :: value
      integer(c_int) :: c_get_int
    end function
    function c_set_string(path, value) bind(C, name="gu_set_string")
      import :: c_int, c_char
      character(kind=c_char), intent(in) :: path(*), value(*)
      integer(c_int) :: c_set_string
    end function
    function c_get_string(path, buffer, capacity, length) bind(C, name="gu_get_string")
      import :: c_int, c_char, c_size_t
      character(kind=c_char), intent(in) :: path(*)
      character(kind=c_char), intent(out) :: buffer(*)
      integer(c_size_t), value :: capacity
      integer(c_size_t), intent(out) :: length
      integer(c_int) :: c_get_string
    end function
    function c_set_strings(path, values, n) bind(C, name="gu_set_strings")
      import :: c_int, c_char, c_ptr, c_size_t
      character(kind=c_char), intent(in) :: path(*)
      type(c_ptr), intent(in) :: values(*)
      integer(c_size_t), value :: n
      integer(c_int) :: c_set_strings
    end function
    function c_get_strings(path, values) bind(C, name="gu_get_strings")
      import :: c_int, c_char, c_ptr
      character(kind=c_char), intent(in) :: path(*)
      type(c_ptr), intent(out) :: values
      integer(c_int) :: c_get_strings
    end function
    subroutine gu_array_release(array) bind(C, name="gu_array_release")
      import :: c_ptr
      type(c_ptr), value :: array
    end subroutine
    function c_catalogue(zone, name, tensor_type, data_type, quantity_type) bind(C, name="gu_catalogue")
      import :: c_int, c_char
      character(kind=c_char), intent(in) :: zone(*), name(*), tensor_type(*), data_type(*), quantity_type(*)
      integer(c_int) :: c_catalogue
    end function
    function c_set_memory_limit(bytes, enabled) bind(C, name="gu_set_memory_limit")
      import :: c_int, c_int64_t
      integer(c_int64_t), value :: bytes
      integer(c_int), value :: enabled
      integer(c_int) :: c_set_memory_limit
    end function
    function c_get_memory_limit(bytes, enabled) bind(C, name="gu_get_memory_limit")
      import :: c_int, c_int64_t
      integer(c_int64_t), intent(out) :: bytes
      integer(c_int), intent(out) :: enabled
      integer(c_int) :: c_get_memory_limit
    end function

    function c_set_node_zones_recipes(frames, count) bind(C, name="gu_set_node_zones_recipes")
      import :: c_int, c_ptr, c_size_t
      type(c_ptr), intent(in) :: frames(*)
      integer(c_size_t), value :: count
      integer(c_int) :: c_set_node_zones_recipes
    end function
  end interface

  ! The shapes that several C calls share.
  abstract interface
    function c_name_call(name) bind(C)
      import :: c_int, c_char
      character(kind=c_char), intent(in) :: name(*)
      integer(c_int) :: c_name_call
    end function
    function c_names_call(names) bind(C)
      import :: c_int, c_ptr
      type(c_ptr), intent(out) :: names
      integer(c_int) :: c_names_call
    end function
    function c_two_names_call(first, second) bind(C)
      import :: c_int, c_char
      character(kind=c_char), intent(in) :: first(*), second(*)
      integer(c_int) :: c_two_names_call
    end function
    function c_has_motion(name, has) bind(C)
      import :: c_int, c_char
      character(kind=c_char), intent(in) :: name(*)
      integer(c_int), intent(out) :: has
      integer(c_int) :: c_has_motion
    end function
    function c_revisions(name, pose, motion) bind(C)
      import :: c_int, c_char, c_int64_t
      character(kind=c_char), intent(in) :: name(*)
      integer(c_int64_t), intent(out) :: pose, motion
      integer(c_int) :: c_revisions
    end function
    function c_map(from, to, input, output, n) bind(C)
      import :: c_int, c_char, c_double, c_size_t
      character(kind=c_char), intent(in) :: from(*), to(*)
      real(c_double), intent(in) :: input(*)
      real(c_double), intent(inout) :: output(*)
      integer(c_size_t), value :: n
      integer(c_int) :: c_map
    end function
    function c_tangent_map(from, to, input, output, n) bind(C)
      import :: c_int, c_char, c_size_t, gu_tangent
      character(kind=c_char), intent(in) :: from(*), to(*)
      type(gu_tangent), intent(in) :: input(*)
      type(gu_tangent), intent(inout) :: output(*)
      integer(c_size_t), value :: n
      integer(c_int) :: c_tangent_map
    end function
    function c_array_get(path, n, array, data) bind(C)
      import :: c_int, c_char, c_ptr, c_int64_t
      character(kind=c_char), intent(in) :: path(*)
      integer(c_int64_t), value :: n
      type(c_ptr), intent(out) :: array, data
      integer(c_int) :: c_array_get
    end function
    function c_zone_recipes(zone, to_frames, to_variables, to_count, from_frames, from_variables, from_count) bind(C)
      import :: c_int, c_char, c_ptr, c_size_t
      character(kind=c_char), intent(in) :: zone(*)
      type(c_ptr), intent(in) :: to_frames(*), to_variables(*), from_frames(*), from_variables(*)
      integer(c_size_t), value :: to_count, from_count
      integer(c_int) :: c_zone_recipes
    end function
    function c_computed(zone, zone_length, name, name_length, n, optional_array, array, data, count) bind(C)
      import :: c_int, c_char, c_ptr, c_int64_t, c_size_t
      character(kind=c_char), intent(in) :: zone(*), name(*)
      integer(c_size_t), value :: zone_length, name_length
      integer(c_int64_t), value :: n
      integer(c_int), value :: optional_array
      type(c_ptr), intent(out) :: array, data
      integer(c_int64_t), intent(out) :: count
      integer(c_int) :: c_computed
    end function
  end interface

  ! The C calls of those shapes.
  procedure(c_name_call), bind(C, name="gu_frame_add_default") :: c_frame_add_default
  procedure(c_name_call), bind(C, name="gu_frame_remove") :: c_frame_remove
  procedure(c_name_call), bind(C, name="gu_alias_remove") :: c_alias_remove
  procedure(c_name_call), bind(C, name="gu_frame_remove_motion") :: c_frame_remove_motion
  procedure(c_name_call), bind(C, name="gu_tangent_frame_add_default") :: c_tangent_frame_add_default
  procedure(c_name_call), bind(C, name="gu_tangent_frame_remove") :: c_tangent_frame_remove
  procedure(c_name_call), bind(C, name="gu_tangent_alias_remove") :: c_tangent_alias_remove
  procedure(c_name_call), bind(C, name="gu_tangent_frame_remove_motion") :: c_tangent_frame_remove_motion
  procedure(c_names_call), bind(C, name="gu_frame_names") :: c_frame_names
  procedure(c_names_call), bind(C, name="gu_tangent_frame_names") :: c_tangent_frame_names
  procedure(c_two_names_call), bind(C, name="gu_alias_set") :: c_alias_set
  procedure(c_two_names_call), bind(C, name="gu_tangent_alias_set") :: c_tangent_alias_set
  procedure(c_has_motion), bind(C, name="gu_frame_has_motion") :: c_frame_has_motion
  procedure(c_has_motion), bind(C, name="gu_tangent_frame_has_motion") :: c_tangent_frame_has_motion
  procedure(c_revisions), bind(C, name="gu_frame_revisions") :: c_frame_revisions
  procedure(c_revisions), bind(C, name="gu_tangent_frame_revisions") :: c_tangent_frame_revisions
  procedure(c_name_call), bind(C, name="gu_make_dir") :: c_make_dir
  procedure(c_name_call), bind(C, name="gu_remove") :: c_remove
  procedure(c_name_call), bind(C, name="gu_touch") :: c_touch
  procedure(c_map), bind(C, name="gu_map_positions") :: c_map_positions
  procedure(c_map), bind(C, name="gu_map_vectors") :: c_map_vectors
  procedure(c_map), bind(C, name="gu_map_complex_vectors") :: c_map_complex_vectors
  procedure(c_tangent_map), bind(C, name="gu_tangent_map_positions") :: c_tangent_map_positions
  procedure(c_tangent_map), bind(C, name="gu_tangent_map_vectors") :: c_tangent_map_vectors
  procedure(c_array_get), bind(C, name="gu_array_get") :: c_real_array_get
  procedure(c_array_get), bind(C, name="gu_complex_array_get") :: c_complex_array_get
  procedure(c_zone_recipes), bind(C, name="gu_set_cell_zone_recipes") :: c_set_cell_zone_recipes
  procedure(c_zone_recipes), bind(C, name="gu_set_face_zone_recipes") :: c_set_face_zone_recipes
  ! The reads take the texts with their lengths: a Fortran text is passed as
  ! it is, with no nul-terminated copy made on every read.
  procedure(c_computed), bind(C, name="gu_computed_array_n") :: c_computed_array
  procedure(c_computed), bind(C, name="gu_computed_complex_array_n") :: c_computed_complex_array

  !> Texts handed to C: one buffer of nul-terminated texts, and their
  !> addresses (c_null_ptr for a blank entry when asked).
  type :: c_texts
    character(kind=c_char), allocatable :: buffer(:)
    type(c_ptr), allocatable :: pointers(:)
  end type c_texts

contains

  ! ---- texts across the boundary ----

  !> The text without trailing blanks, nul-terminated.
  pure function c_text(text) result(c)
    character(len=*), intent(in) :: text
    character(kind=c_char, len=:), allocatable :: c
    c = trim(text) // c_null_char
  end function c_text

  !> A nul-terminated C text as a Fortran text.
  function f_text(text) result(f)
    type(c_ptr), intent(in) :: text
    character(len=:), allocatable :: f
    character(kind=c_char), pointer :: chars(:)
    integer(c_size_t) :: n, i
    if (.not. c_associated(text)) then
      f = ""
      return
    end if
    n = c_strlen(text)
    call c_f_pointer(text, chars, [n])
    allocate(character(len=n) :: f)
    do i = 1, n
      f(i:i) = chars(i)
    end do
  end function f_text

  !> The texts of a Fortran array, ready to pass as const char* const*.
  subroutine to_c_texts(texts, blank_is_null, c)
    character(len=*), intent(in) :: texts(:)
    logical, intent(in) :: blank_is_null
    type(c_texts), target, intent(out) :: c
    integer :: i, at, n
    allocate(c%buffer(max(1, size(texts) * (len(texts) + 1))))
    allocate(c%pointers(max(1, size(texts))))
    c%pointers = c_null_ptr
    at = 1
    do i = 1, size(texts)
      n = len_trim(texts(i))
      if (blank_is_null .and. n == 0) cycle
      c%buffer(at:at + n - 1) = transfer(texts(i)(1:n), c%buffer(1:n))
      c%buffer(at + n) = c_null_char
      c%pointers(i) = c_loc(c%buffer(at))
      at = at + n + 1
    end do
  end subroutine to_c_texts

  !> The texts of a gu_strings list, which is released.
  subroutine from_c_strings(list, texts)
    type(c_ptr), intent(in) :: list
    character(len=:), allocatable, intent(out) :: texts(:)
    integer(c_size_t) :: n, i
    integer :: longest
    n = c_strings_count(list)
    longest = 0
    do i = 0, n - 1
      longest = max(longest, int(c_strlen(c_strings_at(list, i))))
    end do
    allocate(character(len=longest) :: texts(n))
    do i = 0, n - 1
      texts(i + 1) = f_text(c_strings_at(list, i))
    end do
    call c_strings_release(list)
  end subroutine from_c_strings

  !> The calling thread's last failure's text.
  function gu_last_error() result(text)
    character(len=:), allocatable :: text
    text = f_text(c_last_error())
  end function gu_last_error

  !> After GU_FRAME_NOT_REGISTERED: the frame, the variant and the fix.
  function gu_last_error_advice() result(text)
    character(len=:), allocatable :: text
    text = f_text(c_last_error_advice())
  end function gu_last_error_advice

  function gu_status_name(status) result(text)
    integer(c_int), intent(in) :: status
    character(len=:), allocatable :: text
    text = f_text(c_status_name(status))
  end function gu_status_name

  ! ---- frames ----

  !> R(i, j) of the rotation about the unit axis by angle (radians).
  integer(c_int) function gu_rotation_matrix(axis, angle, rotation) result(status)
    real(c_double), intent(in) :: axis(3), angle
    real(c_double), intent(out) :: rotation(3, 3)
    real(c_double) :: rows(9)
    status = c_rotation_matrix(axis, angle, rows)
    rotation = transpose(reshape(rows, [3, 3]))
  end function gu_rotation_matrix

  integer(c_int) function gu_frame_set(name, rotation, origin) result(status)
    character(len=*), intent(in) :: name
    real(c_double), intent(in) :: rotation(3, 3), origin(3)
    status = c_frame_set(c_text(name), reshape(transpose(rotation), [9]), origin)
  end function gu_frame_set

  !> Registers or replaces the frame from its transform's parts: quaternion
  !> (w, x, y, z), origin, offset.
  integer(c_int) function gu_frame_set_transform(name, quaternion, origin, offset) result(status)
    character(len=*), intent(in) :: name
    real(c_double), intent(in) :: quaternion(4), origin(3), offset(3)
    status = c_frame_set_transform(c_text(name), quaternion, origin, offset)
  end function gu_frame_set_transform

  !> The frame's transform: quaternion (w, x, y, z), origin, offset.
  integer(c_int) function gu_frame_get(name, quaternion, origin, offset) result(status)
    character(len=*), intent(in) :: name
    real(c_double), intent(out) :: quaternion(4), origin(3), offset(3)
    status = c_frame_get(c_text(name), quaternion, origin, offset)
  end function gu_frame_get

  integer(c_int) function gu_frame_add_default(name) result(status)
    character(len=*), intent(in) :: name
    status = c_frame_add_default(c_text(name))
  end function gu_frame_add_default

  integer(c_int) function gu_frame_remove(name) result(status)
    character(len=*), intent(in) :: name
    status = c_frame_remove(c_text(name))
  end function gu_frame_remove

  integer(c_int) function gu_frame_names(names) result(status)
    character(len=:), allocatable, intent(out) :: names(:)
    type(c_ptr) :: list
    status = c_frame_names(list)
    if (status == GU_OK) call from_c_strings(list, names)
  end function gu_frame_names

  !> How the frame moves, in global components and coordinates: turning with
  !> angular_velocity about an axis through centre, and, when given,
  !> translating with translational_velocity and accelerating its turn by
  !> angular_acceleration.
  integer(c_int) function gu_frame_set_motion(name, angular_velocity, centre, translational_velocity, &
      angular_acceleration) result(status)
    character(len=*), intent(in) :: name
    real(c_double), intent(in) :: angular_velocity(3), centre(3)
    real(c_double), intent(in), optional, target :: translational_velocity(3), angular_acceleration(3)
    type(c_ptr) :: velocity, acceleration
    velocity = c_null_ptr
    acceleration = c_null_ptr
    if (present(translational_velocity)) velocity = c_loc(translational_velocity)
    if (present(angular_acceleration)) acceleration = c_loc(angular_acceleration)
    status = c_frame_set_motion(c_text(name), angular_velocity, centre, velocity, acceleration)
  end function gu_frame_set_motion

  integer(c_int) function gu_frame_remove_motion(name) result(status)
    character(len=*), intent(in) :: name
    status = c_frame_remove_motion(c_text(name))
  end function gu_frame_remove_motion

  !> The frame's motion; has_translation and has_acceleration say whether
  !> those parts were given (their vectors are zeros otherwise).
  integer(c_int) function gu_frame_get_motion(name, angular_velocity, centre, translational_velocity, &
      has_translation, angular_acceleration, has_acceleration) result(status)
    character(len=*), intent(in) :: name
    real(c_double), intent(out) :: angular_velocity(3), centre(3), translational_velocity(3), angular_acceleration(3)
    logical, intent(out) :: has_translation, has_acceleration
    integer(c_int) :: translation, acceleration
    translation = 0
    acceleration = 0
    status = c_frame_get_motion(c_text(name), angular_velocity, centre, translational_velocity, translation, &
                                angular_acceleration, acceleration)
    has_translation = translation /= 0
    has_acceleration = acceleration /= 0
  end function gu_frame_get_motion

  integer(c_int) function gu_frame_has_motion(name, has) result(status)
    character(len=*), intent(in) :: name
    logical, intent(out) :: has
    integer(c_int) :: found
    found = 0
    status = c_frame_has_motion(c_text(name), found)
    has = found /= 0
  end function gu_frame_has_motion

  !> The revisions of the frame's transform and motion (0: none).
  integer(c_int) function gu_frame_revisions(name, pose, motion) result(status)
    character(len=*), intent(in) :: name
    integer(c_int64_t), intent(out) :: pose, motion
    status = c_frame_revisions(c_text(name), pose, motion)
  end function gu_frame_revisions

  integer(c_int) function gu_alias_set(alias, source) result(status)
    character(len=*), intent(in) :: alias, source
    status = c_alias_set(c_text(alias), c_text(source))
  end function gu_alias_set

  integer(c_int) function gu_alias_remove(alias) result(status)
    character(len=*), intent(in) :: alias
    status = c_alias_remove(c_text(alias))
  end function gu_alias_remove

  !> positions(:, i) given in `from`, mapped(:, i) in `to`.
  integer(c_int) function gu_map_positions(from, to, positions, mapped) result(status)
    character(len=*), intent(in) :: from, to
    real(c_double), contiguous, intent(in) :: positions(:, :)
    real(c_double), contiguous, intent(inout) :: mapped(:, :)
    status = GU_INVALID_ARGUMENT
    if (size(positions, 1) /= 3 .or. any(shape(mapped) /= shape(positions))) return
    status = c_map_positions(c_text(from), c_text(to), positions, mapped, int(size(positions, 2), c_size_t))
  end function gu_map_positions

  integer(c_int) function gu_map_vectors(from, to, vectors, mapped) result(status)
    character(len=*), intent(in) :: from, to
    real(c_double), contiguous, intent(in) :: vectors(:, :)
    real(c_double), contiguous, intent(inout) :: mapped(:, :)
    status = GU_INVALID_ARGUMENT
    if (size(vectors, 1) /= 3 .or. any(shape(mapped) /= shape(vectors))) return
    status = c_map_vectors(c_text(from), c_text(to), vectors, mapped, int(size(vectors, 2), c_size_t))
  end function gu_map_vectors

  integer(c_int) function gu_map_complex_vectors(from, to, vectors, mapped) result(status)
    character(len=*), intent(in) :: from, to
    complex(c_double_complex), contiguous, target, intent(in) :: vectors(:, :)
    complex(c_double_complex), contiguous, target, intent(inout) :: mapped(:, :)
    real(c_double), pointer :: input(:), output(:)
    status = GU_INVALID_ARGUMENT
    if (size(vectors, 1) /= 3 .or. any(shape(mapped) /= shape(vectors))) return
    ! A complex number is its two doubles: the same storage, seen as reals.
    call c_f_pointer(c_loc(vectors), input, [6 * size(vectors, 2)])
    call c_f_pointer(c_loc(mapped), output, [6 * size(mapped, 2)])
    status = c_map_complex_vectors(c_text(from), c_text(to), input, output, int(size(vectors, 2), c_size_t))
  end function gu_map_complex_vectors

  integer(c_int) function gu_tangent_rotation_matrix(axis, angle, rotation) result(status)
    type(gu_tangent), intent(in) :: axis(3), angle
    type(gu_tangent), intent(out) :: rotation(3, 3)
    type(gu_tangent) :: rows(9)
    status = c_tangent_rotation_matrix(axis, angle, rows)
    rotation = transpose(reshape(rows, [3, 3]))
  end function gu_tangent_rotation_matrix

  integer(c_int) function gu_tangent_frame_set(name, rotation, origin) result(status)
    character(len=*), intent(in) :: name
    type(gu_tangent), intent(in) :: rotation(3, 3), origin(3)
    status = c_tangent_frame_set(c_text(name), reshape(transpose(rotation), [9]), origin)
  end function gu_tangent_frame_set

  integer(c_int) function gu_tangent_frame_set_transform(name, quaternion, origin, offset) result(status)
    character(len=*), intent(in) :: name
    type(gu_tangent), intent(in) :: quaternion(4), origin(3), offset(3)
    status = c_tangent_frame_set_transform(c_text(name), quaternion, origin, offset)
  end function gu_tangent_frame_set_transform

  integer(c_int) function gu_tangent_frame_get(name, quaternion, origin, offset) result(status)
    character(len=*), intent(in) :: name
    type(gu_tangent), intent(out) :: quaternion(4), origin(3), offset(3)
    status = c_tangent_frame_get(c_text(name), quaternion, origin, offset)
  end function gu_tangent_frame_get

  integer(c_int) function gu_tangent_frame_add_default(name) result(status)
    character(len=*), intent(in) :: name
    status = c_tangent_frame_add_default(c_text(name))
  end function gu_tangent_frame_add_default

  integer(c_int) function gu_tangent_frame_remove(name) result(status)
    character(len=*), intent(in) :: name
    status = c_tangent_frame_remove(c_text(name))
  end function gu_tangent_frame_remove

  integer(c_int) function gu_tangent_frame_names(names) result(status)
    character(len=:), allocatable, intent(out) :: names(:)
    type(c_ptr) :: list
    status = c_tangent_frame_names(list)
    if (status == GU_OK) call from_c_strings(list, names)
  end function gu_tangent_frame_names

  !> As gu_frame_set_motion, in the tangent registry.
  integer(c_int) function gu_tangent_frame_set_motion(name, angular_velocity, centre, translational_velocity, &
      angular_acceleration) result(status)
    character(len=*), intent(in) :: name
    type(gu_tangent), intent(in) :: angular_velocity(3), centre(3)
    type(gu_tangent), intent(in), optional, target :: translational_velocity(3), angular_acceleration(3)
    type(c_ptr) :: velocity, acceleration
    velocity = c_null_ptr
    acceleration = c_null_ptr
    if (present(translational_velocity)) velocity = c_loc(translational_velocity)
    if (present(angular_acceleration)) acceleration = c_loc(angular_acceleration)
    status = c_tangent_frame_set_motion(c_text(name), angular_velocity, centre, velocity, acceleration)
  end function gu_tangent_frame_set_motion

  integer(c_int) function gu_tangent_frame_remove_motion(name) result(status)
    character(len=*), intent(in) :: name
    status = c_tangent_frame_remove_motion(c_text(name))
  end function gu_tangent_frame_remove_motion

  integer(c_int) function gu_tangent_frame_get_motion(name, angular_velocity, centre, translational_velocity, &
      has_translation, angular_acceleration, has_acceleration) result(status)
    character(len=*), intent(in) :: name
    type(gu_tangent), intent(out) :: angular_velocity(3), centre(3), translational_velocity(3), &
      angular_acceleration(3)
    logical, intent(out) :: has_translation, has_acceleration
    integer(c_int) :: translation, acceleration
    translation = 0
    acceleration = 0
    status = c_tangent_frame_get_motion(c_text(name), angular_velocity, centre, translational_velocity, translation, &
                                        angular_acceleration, acceleration)
    has_translation = translation /= 0
    has_acceleration = acceleration /= 0
  end function gu_tangent_frame_get_motion

  integer(c_int) function gu_tangent_frame_has_motion(name, has) result(status)
    character(len=*), intent(in) :: name
    logical, intent(out) :: has
    integer(c_int) :: found
    found = 0
    status = c_tangent_frame_has_motion(c_text(name), found)
    has = found /= 0
  end function gu_tangent_frame_has_motion

  integer(c_int) function gu_tangent_frame_revisions(name, pose, motion) result(status)
    character(len=*), intent(in) :: name
    integer(c_int64_t), intent(out) :: pose, motion
    status = c_tangent_frame_revisions(c_text(name), pose, motion)
  end function gu_tangent_frame_revisions

  integer(c_int) function gu_tangent_alias_set(alias, source) result(status)
    character(len=*), intent(in) :: alias, source
    status = c_tangent_alias_set(c_text(alias), c_text(source))
  end function gu_tangent_alias_set

  integer(c_int) function gu_tangent_alias_remove(alias) result(status)
    character(len=*), intent(in) :: alias
    status = c_tangent_alias_remove(c_text(alias))
  end function gu_tangent_alias_remove

  integer(c_int) function gu_tangent_map_positions(from, to, positions, mapped) result(status)
    character(len=*), intent(in) :: from, to
    type(gu_tangent), contiguous, intent(in) :: positions(:, :)
    type(gu_tangent), contiguous, intent(inout) :: mapped(:, :)
    status = GU_INVALID_ARGUMENT
    if (size(positions, 1) /= 3 .or. any(shape(mapped) /= shape(positions))) return
    status = c_tangent_map_positions(c_text(from), c_text(to), positions, mapped, int(size(positions, 2), c_size_t))
  end function gu_tangent_map_positions

  integer(c_int) function gu_tangent_map_vectors(from, to, vectors, mapped) result(status)
    character(len=*), intent(in) :: from, to
    type(gu_tangent), contiguous, intent(in) :: vectors(:, :)
    type(gu_tangent), contiguous, intent(inout) :: mapped(:, :)
    status = GU_INVALID_ARGUMENT
    if (size(vectors, 1) /= 3 .or. any(shape(mapped) /= shape(vectors))) return
    status = c_tangent_map_vectors(c_text(from), c_text(to), vectors, mapped, int(size(vectors, 2), c_size_t))
  end function gu_tangent_map_vectors

  ! ---- the store ----

  integer(c_int) function gu_make_dir(path) result(status)
    character(len=*), intent(in) :: path
    status = c_make_dir(c_text(path))
  end function gu_make_dir

  integer(c_int) function gu_exists(path, exists) result(status)
    character(len=*), intent(in) :: path
    logical, intent(out) :: exists
    integer(c_int) :: found
    found = 0
    status = c_exists(c_text(path), found)
    exists = found /= 0
  end function gu_exists

  integer(c_int) function gu_list(path, names) result(status)
    character(len=*), intent(in) :: path
    character(len=:), allocatable, intent(out) :: names(:)
    type(c_ptr) :: list
    status = c_list(c_text(path), list)
    if (status == GU_OK) call from_c_strings(list, names)
  end function gu_list

  integer(c_int) function gu_remove(path) result(status)
    character(len=*), intent(in) :: path
    status = c_remove(c_text(path))
  end function gu_remove

  integer(c_int) function gu_touch(path) result(status)
    character(len=*), intent(in) :: path
    status = c_touch(c_text(path))
  end function gu_touch

  integer(c_int) function gu_set_size(path, value) result(status)
    character(len=*), intent(in) :: path
    integer(c_int64_t), intent(in) :: value
    status = c_set_size(c_text(path), value)
  end function gu_set_size

  integer(c_int) function gu_get_size(path, value) result(status)
    character(len=*), intent(in) :: path
    integer(c_int64_t), intent(out) :: value
    status = c_get_size(c_text(path), value)
  end function gu_get_size

  integer(c_int) function gu_set_int(path, value) result(status)
    character(len=*), intent(in) :: path
    integer(c_int), intent(in) :: value
    status = c_set_int(c_text(path), value)
  end function gu_set_int

  integer(c_int) function gu_get_int(path, value) result(status)
    character(len=*), intent(in) :: path
    integer(c_int), intent(out) :: value
    status = c_get_int(c_text(path), value)
  end function gu_get_int

  !> The text is stored as given, trailing blanks included.
  integer(c_int) function gu_set_string(path, value) result(status)
    character(len=*), intent(in) :: path, value
    status = c_set_string(c_text(path), value // c_null_char)
  end function gu_set_string

  integer(c_int) function gu_get_string(path, value) result(status)
    character(len=*), intent(in) :: path
    character(len=:), allocatable, intent(out) :: value
    character(kind=c_char) :: none(1)
    character(kind=c_char), allocatable :: buffer(:)
    integer(c_size_t) :: length, capacity
    length = 0
    status = c_get_string(c_text(path), none, 0_c_size_t, length)
    if (status /= GU_OK) return
    capacity = length + 1
    allocate(buffer(capacity))
    status = c_get_string(c_text(path), buffer, capacity, length)
    if (status /= GU_OK) return
    allocate(character(len=length) :: value)
    value = transfer(buffer(1:length), value)
  end function gu_get_string

  integer(c_int) function gu_set_strings(path, values) result(status)
    character(len=*), intent(in) :: path, values(:)
    type(c_texts) :: texts
    call to_c_texts(values, .false., texts)
    status = c_set_strings(c_text(path), texts%pointers, int(size(values), c_size_t))
  end function gu_set_strings

  integer(c_int) function gu_get_strings(path, values) result(status)
    character(len=*), intent(in) :: path
    character(len=:), allocatable, intent(out) :: values(:)
    type(c_ptr) :: list
    status = c_get_strings(c_text(path), list)
    if (status == GU_OK) call from_c_strings(list, values)
  end function gu_get_strings

  !> The array at `path` with exactly n elements, created holding zeros when
  !> missing; values(:, i) is element i in the store, writable until
  !> gu_array_release(array).
  integer(c_int) function gu_array_get(path, n, array, values) result(status)
    character(len=*), intent(in) :: path
    integer(c_int64_t), intent(in) :: n
    type(c_ptr), intent(out) :: array
    real(c_double), pointer, intent(out) :: values(:, :)
    type(c_ptr) :: data
    nullify(values)
    status = c_real_array_get(c_text(path), n, array, data)
    if (status == GU_OK) call c_f_pointer(data, values, [3_c_int64_t, n])
  end function gu_array_get

  integer(c_int) function gu_complex_array_get(path, n, array, values) result(status)
    character(len=*), intent(in) :: path
    integer(c_int64_t), intent(in) :: n
    type(c_ptr), intent(out) :: array
    complex(c_double_complex), pointer, intent(out) :: values(:, :)
    type(c_ptr) :: data
    nullify(values)
    status = c_complex_array_get(c_text(path), n, array, data)
    if (status == GU_OK) call c_f_pointer(data, values, [3_c_int64_t, n])
  end function gu_complex_array_get

  integer(c_int) function gu_catalogue(zone, name, tensor_type, data_type, quantity_type) result(status)
    character(len=*), intent(in) :: zone, name, tensor_type, data_type, quantity_type
    status = c_catalogue(c_text(zone), c_text(name), c_text(tensor_type), c_text(data_type), c_text(quantity_type))
  end function gu_catalogue

  integer(c_int) function gu_set_memory_limit(bytes, enabled) result(status)
    integer(c_int64_t), intent(in) :: bytes
    logical, intent(in) :: enabled
    status = c_set_memory_limit(bytes, merge(1_c_int, 0_c_int, enabled))
  end function gu_set_memory_limit

  integer(c_int) function gu_get_memory_limit(bytes, enabled) result(status)
    integer(c_int64_t), intent(out) :: bytes
    logical, intent(out) :: enabled
    integer(c_int) :: on
    status = c_get_memory_limit(bytes, on)
    enabled = on /= 0
  end function gu_get_memory_limit

  ! ---- frame variants ----

  integer(c_int) function gu_set_cell_zone_recipes(zone, to_frames, to_variables, from_frames, from_variables) &
      result(status)
    character(len=*), intent(in) :: zone, to_frames(:), to_variables(:), from_frames(:), from_variables(:)
    status = zone_recipes(c_set_cell_zone_recipes, zone, to_frames, to_variables, from_frames, from_variables)
  end function gu_set_cell_zone_recipes

  integer(c_int) function gu_set_face_zone_recipes(zone, to_frames, to_variables, from_frames, from_variables) &
      result(status)
    character(len=*), intent(in) :: zone, to_frames(:), to_variables(:), from_frames(:), from_variables(:)
    status = zone_recipes(c_set_face_zone_recipes, zone, to_frames, to_variables, from_frames, from_variables)
  end function gu_set_face_zone_recipes

  integer(c_int) function zone_recipes(setter, zone, to_frames, to_variables, from_frames, from_variables) &
      result(status)
    procedure(c_zone_recipes) :: setter
    character(len=*), intent(in) :: zone, to_frames(:), to_variables(:), from_frames(:), from_variables(:)
    type(c_texts) :: tf, tv, ff, fv
    status = GU_INVALID_ARGUMENT
    if (size(to_frames) /= size(to_variables) .or. size(from_frames) /= size(from_variables)) return
    call to_c_texts(to_frames, .false., tf)
    call to_c_texts(to_variables, .true., tv)
    call to_c_texts(from_frames, .false., ff)
    call to_c_texts(from_variables, .true., fv)
    status = setter(c_text(zone), tf%pointers, tv%pointers, int(size(to_frames), c_size_t), &
                    ff%pointers, fv%pointers, int(size(from_frames), c_size_t))
  end function zone_recipes

  integer(c_int) function gu_set_node_zones_recipes(frames) result(status)
    character(len=*), intent(in) :: frames(:)
    type(c_texts) :: texts
    call to_c_texts(frames, .false., texts)
    status = c_set_node_zones_recipes(texts%pointers, int(size(frames), c_size_t))
  end function gu_set_node_zones_recipes

  !> Reads the array `name` of the zone `zone`, computed when missing or out
  !> of date; values(:, i) is element i in the store, valid until
  !> gu_array_release(array). n: the elements needed (0: any).
  integer(c_int) function gu_computed_array(zone, name, n, is_optional, array, values) result(status)
    character(len=*), intent(in) :: zone, name
    integer(c_int64_t), intent(in) :: n
    logical, intent(in) :: is_optional
    type(c_ptr), intent(out) :: array
    real(c_double), pointer, intent(out) :: values(:, :)
    type(c_ptr) :: data
    integer(c_int64_t) :: count
    nullify(values)
    status = c_computed_array(zone, int(len_trim(zone), c_size_t), name, int(len_trim(name), c_size_t), n, &
                              merge(1_c_int, 0_c_int, is_optional), array, data, count)
    if (status == GU_OK) call c_f_pointer(data, values, [3_c_int64_t, count])
  end function gu_computed_array

  integer(c_int) function gu_computed_complex_array(zone, name, n, is_optional, array, values) result(status)
    character(len=*), intent(in) :: zone, name
    integer(c_int64_t), intent(in) :: n
    logical, intent(in) :: is_optional
    type(c_ptr), intent(out) :: array
    complex(c_double_complex), pointer, intent(out) :: values(:, :)
    type(c_ptr) :: data
    integer(c_int64_t) :: count
    nullify(values)
    status = c_computed_complex_array(zone, int(len_trim(zone), c_size_t), name, int(len_trim(name), c_size_t), n, &
                                      merge(1_c_int, 0_c_int, is_optional), array, data, count)
    if (status == GU_OK) call c_f_pointer(data, values, [3_c_int64_t, count])
  end function gu_computed_complex_array

end module geomutil
