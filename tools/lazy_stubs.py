#!/usr/bin/env python3
"""Writes the C++ source of the program's lazily bound libraries.

Each function the program's archives call in one of the named shared libraries gets a stub of the same
name in the program (hidden, so that no library binds to it): an indirect jump through a slot that at
first leads to the binder (framework/os/lazy_binding.cpp), which loads the library, finds the function
and puts it in the slot. Linked with --as-needed, a library whose every used symbol has a stub is no
longer among the program's needed libraries and is loaded when one of its functions is first called.
A library of which the program uses a data symbol (a variable, a vtable, type information) cannot be
bound this way and keeps no stubs: it stays a needed library.

usage: lazy_stubs.py OUTPUT.cpp --libraries name ... (--archives file ... | --symbols name ...)
                     [--absent file:function]
--symbols names the functions instead of finding them in archives; --absent adds a stub of a library that
is not installed (the tests' case of a library that cannot be loaded).
"""
import argparse
import subprocess
import sys

# Libraries the program and the C++ runtime always need; their symbols are never stubbed.
SYSTEM_LIBRARIES = ["libc.so.6", "libm.so.6", "libstdc++.so.6", "libgcc_s.so.1"]
DATA_TYPES = set("BbDdGgRrSsVvu")
CODE_TYPES = set("TtWi")


TOOLS = {"nm": "nm", "readelf": "readelf"}


def run(arguments):
    arguments = [TOOLS.get(arguments[0], arguments[0])] + arguments[1:]
    return subprocess.run(arguments, check=True, capture_output=True, text=True).stdout


def library_path(compiler, name):
    """The shared library the linker takes for -lNAME."""
    candidate = "lib%s.so" % name
    path = run([compiler, "-print-file-name=" + candidate]).strip()
    if not path or path == candidate:
        sys.exit("lazy_stubs: %s is not installed" % candidate)
    return path


def system_library_path(file_name):
    """The path of a library by its versioned file name, from the loader's cache."""
    for line in run(["ldconfig", "-p"]).splitlines():
        fields = line.split()
        if fields and fields[0] == file_name and "x86-64" in line:
            return fields[-1]
    sys.exit("lazy_stubs: %s is not in the loader's cache" % file_name)


def soname(path):
    for line in run(["readelf", "-d", "-W", path]).splitlines():
        if "(SONAME)" in line:
            return line.split("[", 1)[1].split("]", 1)[0]
    sys.exit("lazy_stubs: %s has no SONAME" % path)


def exported(path):
    """Name -> nm type letter of each symbol the shared library defines."""
    symbols = {}
    for line in run(["nm", "-D", "--defined-only", path]).splitlines():
        fields = line.split()
        if len(fields) != 3:
            continue
        name = fields[2].split("@", 1)[0]
        symbols.setdefault(name, fields[1])
    return symbols


def archive_symbols(archives):
    undefined, defined = set(), set()
    for line in run(["nm", "-P", "-A"] + archives).splitlines():
        fields = line.split()
        if len(fields) < 3:
            continue
        name, kind = fields[1], fields[2]
        if kind == "U":
            undefined.add(name)
        elif kind not in "wvNn":
            defined.add(name)
    return undefined - defined


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("output")
    parser.add_argument("--compiler", default="cc")
    parser.add_argument("--nm", default="nm")
    parser.add_argument("--readelf", default="readelf")
    parser.add_argument("--libraries", nargs="+", required=True)
    parser.add_argument("--archives", nargs="+", default=[])
    parser.add_argument("--symbols", nargs="+", default=[])
    parser.add_argument("--absent", default="")
    arguments = parser.parse_args()
    TOOLS.update(nm=arguments.nm, readelf=arguments.readelf)

    used = set(arguments.symbols)
    if arguments.archives:
        used |= archive_symbols(arguments.archives)
    system = set()
    for name in SYSTEM_LIBRARIES:
        system.update(exported(system_library_path(name)))

    libraries = []  # (soname, [symbols])
    taken = set()
    for name in arguments.libraries:
        path = library_path(arguments.compiler, name)
        symbols = exported(path)
        wanted = sorted(s for s in used & set(symbols) if s not in system and s not in taken)
        if not wanted or any(symbols[s] not in CODE_TYPES for s in wanted):
            continue
        taken.update(wanted)
        libraries.append((soname(path), wanted))
    if arguments.absent:
        absent_file, absent_function = arguments.absent.split(":", 1)
        libraries.append((absent_file, [absent_function]))

    stubs = [(index, symbol) for index, (_, symbols) in enumerate(libraries) for symbol in symbols]
    out = []
    out.append("/* Written by tools/lazy_stubs.py: the stubs of the libraries loaded at first use. */")
    out.append("#include <cstdint>")
    out.append("")
    out.append('extern "C" {')
    for number in range(len(stubs)):
        out.append("extern char cv_lazy_entry_%d[];" % number)
    out.append("")
    out.append("extern const uint32_t cv_lazy_library_count = %d;" % len(libraries))
    out.append("extern const char* const cv_lazy_library_names[] = {")
    out.extend('    "%s",' % name for name, _ in libraries)
    out.append("    nullptr };")
    out.append("void* cv_lazy_library_handles[%d];" % max(1, len(libraries)))
    out.append("extern const uint32_t cv_lazy_symbol_count = %d;" % len(stubs))
    out.append("extern const char* const cv_lazy_symbol_names[] = {")
    out.extend('    "%s",' % symbol for _, symbol in stubs)
    out.append("    nullptr };")
    out.append("extern const uint16_t cv_lazy_symbol_libraries[] = {")
    out.extend("    %d," % index for index, _ in stubs)
    out.append("    0 };")
    out.append("void* cv_lazy_slots[] = {")
    out.extend("    cv_lazy_entry_%d," % number for number in range(len(stubs)))
    out.append("    nullptr };")
    out.append("}")
    out.append("")
    out.append("__asm__(\".text\\n\"")
    for number, (_, symbol) in enumerate(stubs):
        out.append('        ".globl %s\\n.hidden %s\\n.type %s, @function\\n%s:\\n"' % (symbol, symbol, symbol, symbol))
        out.append('        "    jmp *cv_lazy_slots+%d(%%rip)\\n"' % (8 * number))
        out.append('        ".globl cv_lazy_entry_%d\\n.hidden cv_lazy_entry_%d\\ncv_lazy_entry_%d:\\n"' % (number, number, number))
        out.append('        "    movl $%d, %%r11d\\n"' % number)
        out.append('        "    jmp cv_lazy_enter\\n"')
    out.append("    );")
    text = "\n".join(out) + "\n"
    try:
        with open(arguments.output) as existing:
            if existing.read() == text:
                return
    except OSError:
        pass
    with open(arguments.output, "w") as output:
        output.write(text)
    for name, symbols in libraries:
        print("lazy_stubs: %s at first use (%d functions)" % (name, len(symbols)))


if __name__ == "__main__":
    main()
