#!/usr/bin/python3
"""set-load-configuration.py NM PROGRAM: points the PE32+ program's load configuration directory at
its symbol _load_config_used (win32/SystemDllsOnly.cpp). The linker of Debian's mingw-w64
(binutils 2.40) leaves the directory empty, so Windows would never read the structure."""
import struct
import subprocess
import sys

LOAD_CONFIG_ENTRY = 10


def main(nm, program):
    symbols = subprocess.run([nm, program], check=True, capture_output=True, text=True).stdout
    address = next(int(line.split()[0], 16) for line in symbols.splitlines()
                   if line.split()[-1:] == ["_load_config_used"])
    with open(program, "r+b") as image:
        data = bytearray(image.read())
        header = struct.unpack_from("<I", data, 0x3C)[0]
        if data[header:header + 4] != b"PE\0\0":
            sys.exit(f"{program}: not a PE image")
        optional = header + 24
        if struct.unpack_from("<H", data, optional)[0] != 0x20B:
            sys.exit(f"{program}: not a PE32+ image")
        image_base = struct.unpack_from("<Q", data, optional + 24)[0]
        rva = address - image_base
        # The structure's own first field is its size; the file offset of the RVA is not needed.
        entry = optional + 112 + 8 * LOAD_CONFIG_ENTRY
        size = read_size(data, header, rva)
        struct.pack_into("<II", data, entry, rva, size)
        image.seek(0)
        image.write(data)


def read_size(data, header, rva):
    sections = struct.unpack_from("<H", data, header + 6)[0]
    optional_size = struct.unpack_from("<H", data, header + 20)[0]
    table = header + 24 + optional_size
    for index in range(sections):
        at = table + 40 * index
        virtual_size, virtual_address, raw_size, raw_pointer = struct.unpack_from(
            "<IIII", data, at + 8)
        if virtual_address <= rva < virtual_address + min(virtual_size, raw_size):
            return struct.unpack_from("<I", data, raw_pointer + rva - virtual_address)[0]
    sys.exit("_load_config_used lies in no section of the file")


if __name__ == "__main__":
    main(*sys.argv[1:])
