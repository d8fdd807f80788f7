// The translation unit that compiles the libraries' shared precompiled header in the checked trees (see
// cv_library_precompiled in cmake/Tembrola.cmake); it has no code of its own.
