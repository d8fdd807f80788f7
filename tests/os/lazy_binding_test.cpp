// Libraries bound at their first call: this program is linked with stubs for zlib and Cairo (and for a
// library that is not installed) instead of the libraries themselves. Neither is loaded before the first
// call of one of its functions, the call reaches the library with its arguments whole (integers,
// pointers and floating-point values), later calls go straight to it, a function handed on as a value
// (its stub) reaches it when called from a library, the libraries never bind to our stubs, and a library
// that cannot be loaded ends the program with a message that names it.

#include "framework/os/lazy_binding.h"

#include <cairo.h>
#include <cstring>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <thread>
#include <vector>
#include <zlib.h>

extern "C" int tembrola_absent_function(int value);

namespace lazy_binding_test {

bool loaded(const char* file_name)
{
    void* handle = dlopen(file_name, RTLD_LAZY | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

TEST(LazyBinding, TheFirstCallLoadsTheLibraryAndLaterCallsReachIt)
{
    ASSERT_FALSE(loaded("libz.so.1")) << "zlib was loaded before its first call";
    const char text[] = "123456789";
    EXPECT_EQ(crc32(0, reinterpret_cast<const Bytef*>(text), 9), 0xCBF43926u);
    EXPECT_TRUE(loaded("libz.so.1"));
    // The second call, through the bound slot, and another function of the same library.
    EXPECT_EQ(crc32(crc32(0, Z_NULL, 0), reinterpret_cast<const Bytef*>(text), 9), 0xCBF43926u);
    EXPECT_EQ(adler32(1, reinterpret_cast<const Bytef*>(text), 9), 0x091E01DEu);
    ASSERT_NE(zlibVersion(), nullptr);
    EXPECT_EQ(zlibVersion()[0], ZLIB_VERSION[0]);
}

TEST(LazyBinding, FloatingPointArgumentsSurviveTheBinding)
{
    ASSERT_FALSE(loaded("libcairo.so.2")) << "Cairo was loaded before its first call";
    cairo_matrix_t matrix;
    // Six doubles in the vector registers and a pointer, all given to the call that binds the function.
    cairo_matrix_init(&matrix, 1.5, 0.25, -0.5, 2.0, 10.0, 20.0);
    EXPECT_TRUE(loaded("libcairo.so.2"));
    EXPECT_EQ(matrix.xx, 1.5);
    EXPECT_EQ(matrix.yx, 0.25);
    EXPECT_EQ(matrix.xy, -0.5);
    EXPECT_EQ(matrix.yy, 2.0);
    EXPECT_EQ(matrix.x0, 10.0);
    EXPECT_EQ(matrix.y0, 20.0);
    double x = 2.0, y = 4.0;
    cairo_matrix_transform_point(&matrix, &x, &y);
    EXPECT_EQ(x, 1.5 * 2.0 - 0.5 * 4.0 + 10.0);
    EXPECT_EQ(y, 0.25 * 2.0 + 2.0 * 4.0 + 20.0);
}

TEST(LazyBinding, ThreadsThatBindTheSameFunctionAtOnceAllReachIt)
{
    std::vector<std::thread> threads;
    std::vector<double> results(8, 0.0);
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&results, i] {
            cairo_matrix_t matrix;
            cairo_matrix_init_scale(&matrix, double(i + 1), 3.0);
            results[i] = matrix.xx * matrix.yy;
        });
    for (auto& thread : threads)
        thread.join();
    for (size_t i = 0; i < results.size(); ++i)
        EXPECT_EQ(results[i], double(i + 1) * 3.0) << i;
}

TEST(LazyBinding, TheLibrariesDoNotBindToTheProgramsStubs)
{
    (void)zlibVersion();
    void* library = dlopen("libz.so.1", RTLD_LAZY | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    // The name found from anywhere in the process is the library's own function, not our stub.
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "crc32"), dlsym(library, "crc32"));
    EXPECT_NE(dlsym(RTLD_DEFAULT, "crc32"), reinterpret_cast<void*>(&crc32));
    dlclose(library);
}

TEST(LazyBinding, AFunctionGivenAsAValueIsCalledThroughItsStub)
{
    // The program's address of a bound function is its stub's, the same before and after the binding,
    // and whoever calls it there reaches the function: here Cairo itself, which calls the destroy
    // function it was given (one of its own) when the surface goes.
    const auto destroy = reinterpret_cast<cairo_destroy_func_t>(&cairo_pattern_destroy);
    cairo_pattern_t* pattern = cairo_pattern_create_rgb(0.0, 0.5, 1.0);
    cairo_pattern_reference(pattern);
    ASSERT_EQ(cairo_pattern_get_reference_count(pattern), 2u);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
    static cairo_user_data_key_t key;
    ASSERT_EQ(cairo_surface_set_user_data(surface, &key, pattern, destroy), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
    EXPECT_EQ(cairo_pattern_get_reference_count(pattern), 1u);
    EXPECT_EQ(reinterpret_cast<cairo_destroy_func_t>(&cairo_pattern_destroy), destroy);
    cairo_pattern_destroy(pattern);
}

TEST(LazyBindingDeathTest, ALibraryThatCannotBeLoadedEndsTheProgramWithItsName)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(tembrola_absent_function(1), testing::ExitedWithCode(LAZY_LIBRARY_MISSING_EXIT),
        "the library libtembrola-absent\\.so\\.0 cannot be loaded");
}

} // namespace lazy_binding_test
