// The translation unit that compiles a precompiled header of the checked trees that several targets reuse
// (see cv_shared_header in cmake/Tembrola.cmake); it has no code of its own.
