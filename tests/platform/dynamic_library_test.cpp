/*
 * Checks loading modules by name, finding entry points by name and ordinal, reading versions and
 * finding numbered resources. Two export tables, registered once for the suite, act as modules
 * built into the program, and libm serves as a real shared library. The system directory override
 * and XDG_DATA_HOME reach beyond a single test, so the tests that change them put them back.
 */
#include "framework/platform/dynamic_library.h"
#include "framework/platform/last_error.h"
#include "platform_test_folder.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

namespace dynamic_library_test {

namespace {

    // Alpha gives 1 and beta 2, so a sum of 3 shows that the two slots did not both receive the
    // same function.
    int32_t alpha()
    {
        return 1;
    }
    int32_t beta()
    {
        return 2;
    }
    // Answers 0 only if the caller has already put the structure's size in, otherwise 1. It fills
    // major and minor alone, so any other field that reads 0 afterwards was cleared by the caller.
    int32_t version_of(DllVersionInfo* info)
    {
        if (info->size != sizeof(DllVersionInfo))
            return 1;
        info->major = 24;
        info->minor = 1;
        return 0;
    }

    const LibraryExport TEST_EXPORTS[] = {
        { "alpha", 1, reinterpret_cast<void*>(&alpha) },
        { "beta", 2, reinterpret_cast<void*>(&beta) },
        { "DllGetVersion", 0, reinterpret_cast<void*>(&version_of) },
    };
    // One export with an ordinal and no name. As it has no DllGetVersion, this module also serves
    // for the version query that fails.
    const LibraryExport OTHER_EXPORTS[] = { { nullptr, 3, reinterpret_cast<void*>(&beta) } };

    class DynamicLibraries : public ::testing::Test {
    protected:
        // Runs once, before the first test of the suite. The counts have to match the lengths of
        // the tables. The tests ask for CVTEST.DLL and other.dll, so the lookup has to ignore
        // case.
        static void SetUpTestSuite()
        {
            library_builtin_register("cvtest.dll", TEST_EXPORTS, 3);
            library_builtin_register("Other.DLL", OTHER_EXPORTS, 1);
        }
    };

    TEST_F(DynamicLibraries, EntryTablesFillEverySlotAndReportMissingRequiredOnes)
    {
        DynamicLibrary library;
        ASSERT_TRUE(library.load("CVTEST.DLL", LIBRARY_SYSTEM_DIRECTORY)); // built-in modules come first
        using Function = int32_t (*)();
        Function a = nullptr;
        Function b = nullptr;
        // Starts with a real address, so the null found later shows that the slot of a missing
        // optional entry is cleared.
        Function missing = reinterpret_cast<Function>(&alpha);
        // The third member marks an entry as optional: gamma is missing here without making the
        // whole call fail. The row of nulls ends the table.
        LibraryEntry optional_missing[] = {
            { "alpha", reinterpret_cast<void**>(&a), false },
            { "gamma", reinterpret_cast<void**>(&missing), true },
            { "beta", reinterpret_cast<void**>(&b), false },
            { nullptr, nullptr, false },
        };
        EXPECT_TRUE(library.entry_points_resolve(optional_missing));
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(a() + b(), 3);
        EXPECT_EQ(missing, nullptr);

        a = b = nullptr;
        LibraryEntry required_missing[] = {
            { "gamma", reinterpret_cast<void**>(&missing), false },
            { "alpha", reinterpret_cast<void**>(&a), false },
            { "beta", reinterpret_cast<void**>(&b), true },
            { nullptr, nullptr, false },
        };
        EXPECT_FALSE(library.entry_points_resolve(required_missing));
        EXPECT_NE(a, nullptr); // the slots after the failure are filled all the same
        EXPECT_NE(b, nullptr);

        // Without a module the slots are cleared too, so alpha's pointer from the run before does
        // not survive.
        EXPECT_FALSE(library_entry_points_resolve(nullptr, required_missing));
        EXPECT_EQ(a, nullptr);
    }

    TEST_F(DynamicLibraries, OrdinalsAndNamePointers)
    {
        // The folder plays no part for a built-in module; the last component, other.dll, is enough
        // to find it.
        ModuleHandle module = library_load("/any/folder/other.dll", 0);
        ASSERT_NE(module, nullptr);
        // The slot's own address is neither null nor an export, so the checks that follow see what
        // the call wrote.
        void* slot = &slot;
        EXPECT_TRUE(library_entry_point_by_ordinal(module, 3, &slot));
        EXPECT_EQ(slot, reinterpret_cast<void*>(&beta));
        slot = &slot;
        // The address of a string in place of an ordinal is refused, and the slot is cleared.
        EXPECT_FALSE(library_entry_point_by_ordinal(module, reinterpret_cast<uintptr_t>("name"), &slot));
        EXPECT_EQ(slot, nullptr);
        EXPECT_FALSE(library_entry_point_by_ordinal(module, 7, &slot));
        EXPECT_EQ(last_error_get(), ERROR_PROC_NOT_FOUND);
        EXPECT_FALSE(library_entry_point_get(module, "beta", nullptr));
        slot = &slot;
        EXPECT_FALSE(library_entry_point_get(nullptr, "beta", &slot));
        EXPECT_EQ(slot, nullptr);
        EXPECT_TRUE(library_free(module));
        EXPECT_FALSE(library_free(nullptr));
    }

    TEST_F(DynamicLibraries, SharedLibrariesLoadByAbsolutePathOnly)
    {
        DynamicLibrary library;
        ASSERT_TRUE(library.load("libm.so.6", LIBRARY_SYSTEM_DIRECTORY));
        double (*cosine)(double) = nullptr;
        ASSERT_TRUE(library.entry_point_get("cos", reinterpret_cast<void**>(&cosine)));
        EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
        void* slot = nullptr;
        EXPECT_FALSE(library.entry_point_by_ordinal(1, &slot)); // shared libraries have no ordinals

        // Never by bare or relative name.
        EXPECT_EQ(library_load("libm.so.6", 0), nullptr);
        EXPECT_EQ(last_error_get(), ERROR_MOD_NOT_FOUND);
        EXPECT_FALSE(library_available("./libm.so.6"));
        EXPECT_FALSE(library_available("/nonexistent/libnothing.so"));
        EXPECT_EQ(library_load(nullptr, 0), nullptr);
        // The same load succeeds above without LIBRARY_RESOURCES_ONLY; adding that flag makes it
        // fail.
        EXPECT_EQ(library_load("libm.so.6", LIBRARY_SYSTEM_DIRECTORY | LIBRARY_RESOURCES_ONLY), nullptr);
    }

    TEST_F(DynamicLibraries, LoadingASecondNameFreesTheFirstUnlessKept)
    {
        DynamicLibrary library;
        ASSERT_TRUE(library.load("cvtest.dll", 0));
        ModuleHandle first = library.module();
        ASSERT_TRUE(library.load("libm.so.6", LIBRARY_SYSTEM_DIRECTORY | LIBRARY_KEEP_LOADED));
        EXPECT_EQ(library.module(), first); // kept: nothing loaded
        ASSERT_TRUE(library.load("libm.so.6", LIBRARY_SYSTEM_DIRECTORY));
        EXPECT_NE(library.module(), first);
        // The library is loaded at this point, yet asking for it by its bare name finds nothing.
        EXPECT_EQ(module_handle_get("libm.so.6"), nullptr);
        char16_t name[512];
        ASSERT_GT(module_file_name_get_wide(library.module(), name, 512), 0);
        EXPECT_NE(std::u16string(name).find(u"libm.so.6"), std::u16string::npos);
        // With room for 4 units the answer equals the capacity, which tells the caller that the
        // name was cut: the buffer holds three units and the closing zero.
        EXPECT_EQ(module_file_name_get_wide(library.module(), name, 4), 4);
        EXPECT_EQ(last_error_get(), ERROR_INSUFFICIENT_BUFFER);
        EXPECT_EQ(std::u16string(name).size(), 3u);
        library.free();
        EXPECT_FALSE(library.is_loaded());
        EXPECT_FALSE(library.load("missing.dll", 0));
        EXPECT_FALSE(library.is_loaded());
    }

    TEST_F(DynamicLibraries, ALongSystemDirectoryFailsRatherThanCuttingThePath)
    {
        TestFolder folder;
        std::string directory = folder.path();
        // Fills the path up to 1020 characters: a folder of 30 gets one slash and 989 letters. The
        // name /libm.so.6 then adds 10, and the load has to refuse the 1030. The folder's own path
        // must be shorter than 1020, or the unsigned subtraction wraps round.
        directory += "/" + std::string(1020 - directory.size() - 1, 'd');
        ASSERT_EQ(directory.size(), 1020u);
        library_system_directory_override(String(directory.c_str()));
        EXPECT_EQ(library_load("libm.so.6", LIBRARY_SYSTEM_DIRECTORY), nullptr);
        EXPECT_EQ(last_error_get(), ERROR_FILENAME_EXCED_RANGE);
        // Ends the override; left in place, the long path would make later loads from the system
        // directory fail.
        library_system_directory_override(String());
        EXPECT_TRUE(library_available("cvtest.dll"));
    }

    TEST_F(DynamicLibraries, CodeIsNeverTakenFromADataFolder)
    {
        TestFolder folder;
        const char* saved = getenv("XDG_DATA_HOME");
        // Copied before setenv, which may invalidate the pointer that getenv gave.
        std::string kept = saved ? saved : "";
        setenv("XDG_DATA_HOME", folder.path().c_str(), 1);
        // The copy is a genuine library, so the refusal comes from where it lies, below
        // XDG_DATA_HOME, and not from its content.
        std::filesystem::copy_file("/usr/lib/x86_64-linux-gnu/libm.so.6", folder.at("libm.so.6"));
        EXPECT_EQ(library_load(folder.at("libm.so.6").c_str(), 0), nullptr);
        EXPECT_EQ(last_error_get(), ERROR_ACCESS_DENIED);
        if (saved)
            setenv("XDG_DATA_HOME", kept.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }

    TEST_F(DynamicLibraries, VersionsComeFromTheDllGetVersionExport)
    {
        DllVersionInfo info;
        // Filled with 0xAB so that a 0 in build, which the export never writes, shows that the
        // query cleared the structure first.
        memset(&info, 0xAB, sizeof info);
        ASSERT_TRUE(library_file_version_get("cvtest.dll", &info, 0));
        EXPECT_EQ(info.size, 20u);
        EXPECT_EQ(info.major, 24u);
        EXPECT_EQ(info.minor, 1u);
        EXPECT_EQ(info.build, 0u);
        memset(&info, 0xAB, sizeof info);
        // This module has no DllGetVersion. The query fails but still clears the structure, so
        // major is 0 and not 0xABABABAB.
        EXPECT_FALSE(library_file_version_get("other.dll", &info, 0));
        EXPECT_EQ(info.major, 0u);
        EXPECT_FALSE(library_version_get(nullptr, &info));
    }

    TEST_F(DynamicLibraries, ResourcesAreFoundByNumberAndType)
    {
        // Static, because the lookups below hand back this very address: the registry keeps the
        // pointer and makes no copy of the bytes.
        static const char IMAGE[] = "image bytes";
        resource_register(nullptr, 2148, "BINARY", IMAGE, 11);
        resource_register(nullptr, 2169, resource_type_number(2), IMAGE, 5);
        int32_t size = 0;
        // The type was registered as BINARY, so type names match in any case. The size 11 is the
        // text without its closing zero.
        EXPECT_EQ(resource_data_get(nullptr, 2148, "binary", &size), IMAGE);
        EXPECT_EQ(size, 11);
        // Registered under the null module and found under the program's own, so both mean the
        // same resources.
        ResourceHandle bitmap = resource_find(program_module_get(), 2169, resource_type_number(2));
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(resource_size_get(nullptr, bitmap), 5);
        EXPECT_EQ(resource_lock(nullptr, bitmap), IMAGE);
        // A name where a number is expected finds nothing, and size goes from 11 back to 0.
        EXPECT_EQ(resource_data_get(nullptr, reinterpret_cast<uintptr_t>("NAMED"), "BINARY", &size), nullptr);
        EXPECT_EQ(size, 0);
        // The number exists, but under another type; both have to match.
        EXPECT_EQ(resource_data_get(nullptr, 2148, resource_type_number(2), nullptr), nullptr);
        EXPECT_EQ(resource_lock(nullptr, nullptr), nullptr);
    }

} // namespace

} // namespace dynamic_library_test
