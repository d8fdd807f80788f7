// The translation unit that compiles the test files' shared precompiled header (see cv_test_precompiled
// in cmake/Tembrola.cmake); it has no code of its own.
