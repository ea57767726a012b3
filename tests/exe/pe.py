"""Reads what Windows reads in a 32-bit Windows program before it runs a line of it: the headers,
the imported DLLs, the resources (manifest, version, embedded files) and the certificate table.
Only what the checks of this folder need; every offset follows the PE/COFF format's tables."""
from __future__ import annotations

import struct
from dataclasses import dataclass, field

MACHINE_I386 = 0x014C
PE32_MAGIC = 0x010B
SUBSYSTEM_WINDOWS_GUI = 2
FILE_RELOCS_STRIPPED = 0x0001
DLL_DYNAMIC_BASE = 0x0040
DLL_NX_COMPAT = 0x0100
DLL_TERMINAL_SERVER_AWARE = 0x8000

DIR_IMPORT = 1
DIR_RESOURCE = 2
DIR_SECURITY = 4
DIR_BASERELOC = 5
DIR_DELAY_IMPORT = 13

RT_RCDATA = 10
RT_VERSION = 16
RT_MANIFEST = 24


class PeError(ValueError):
    """The bytes are no 32-bit PE image, or a table points outside them."""


@dataclass(frozen=True)
class Section:
    name: str
    virtual_address: int
    virtual_size: int
    raw_offset: int
    raw_size: int


@dataclass(frozen=True)
class Resource:
    type: int | str
    name: int | str
    language: int
    data: bytes


@dataclass
class PeImage:
    data: bytes
    machine: int = 0
    characteristics: int = 0
    subsystem: int = 0
    dll_characteristics: int = 0
    image_base: int = 0
    os_version: tuple[int, int] = (0, 0)
    subsystem_version: tuple[int, int] = (0, 0)
    directories: list[tuple[int, int]] = field(default_factory=list)
    sections: list[Section] = field(default_factory=list)

    @classmethod
    def parse(cls, data: bytes) -> "PeImage":
        if data[:2] != b"MZ" or len(data) < 0x40:
            raise PeError("no MZ header")
        (pe_offset,) = struct.unpack_from("<I", data, 0x3C)
        if data[pe_offset:pe_offset + 4] != b"PE\0\0":
            raise PeError("no PE signature")
        coff = pe_offset + 4
        machine, n_sections, _, _, _, optional_size, characteristics = struct.unpack_from("<HHIIIHH", data, coff)
        opt = coff + 20
        if struct.unpack_from("<H", data, opt)[0] != PE32_MAGIC:
            raise PeError("not a 32-bit (PE32) optional header")
        image = cls(data, machine=machine, characteristics=characteristics)
        (image.image_base,) = struct.unpack_from("<I", data, opt + 28)
        image.os_version = struct.unpack_from("<HH", data, opt + 40)
        image.subsystem_version = struct.unpack_from("<HH", data, opt + 48)
        image.subsystem, image.dll_characteristics = struct.unpack_from("<HH", data, opt + 68)
        (n_dirs,) = struct.unpack_from("<I", data, opt + 92)
        image.directories = [struct.unpack_from("<II", data, opt + 96 + 8 * i) for i in range(n_dirs)]
        table = opt + optional_size
        for i in range(n_sections):
            raw_name, vsize, vaddr, rsize, roffset = struct.unpack_from("<8sIIII", data, table + 40 * i)
            image.sections.append(Section(raw_name.rstrip(b"\0").decode("ascii", "replace"), vaddr, vsize, roffset, rsize))
        return image

    # -- addresses ---------------------------------------------------------------------------------

    def directory(self, index: int) -> tuple[int, int]:
        return self.directories[index] if index < len(self.directories) else (0, 0)

    def offset(self, rva: int) -> int:
        for s in self.sections:
            if s.virtual_address <= rva < s.virtual_address + max(s.virtual_size, s.raw_size):
                off = s.raw_offset + rva - s.virtual_address
                if off >= len(self.data):
                    break
                return off
        raise PeError(f"address 0x{rva:x} lies in no section of the file")

    def bytes_at(self, rva: int, size: int) -> bytes:
        off = self.offset(rva)
        if off + size > len(self.data):
            raise PeError(f"{size} bytes at 0x{rva:x} run past the end of the file")
        return self.data[off:off + size]

    def c_string(self, rva: int) -> str:
        off = self.offset(rva)
        end = self.data.index(b"\0", off)
        return self.data[off:end].decode("ascii")

    # -- imports -------------------------------------------------------------------------------------

    def imported_dlls(self) -> list[str]:
        """Every DLL the loader must find: the import table's and the delay-load table's names."""
        names = []
        for index, entry_size, name_field in ((DIR_IMPORT, 20, 12), (DIR_DELAY_IMPORT, 32, 4)):
            rva, size = self.directory(index)
            if not rva:
                continue
            pos = rva
            while True:
                entry = self.bytes_at(pos, entry_size)
                if entry == b"\0" * entry_size:
                    break
                (name_rva,) = struct.unpack_from("<I", entry, name_field)
                if index == DIR_DELAY_IMPORT and not entry[0] & 1:
                    name_rva -= self.image_base  # an old-style delay-load entry holds addresses
                names.append(self.c_string(name_rva))
                pos += entry_size
        return names

    def imported_functions(self) -> list[tuple[str, str]]:
        """(DLL, function) for every function imported by name from the import table."""
        rva, _ = self.directory(DIR_IMPORT)
        found = []
        pos = rva
        while rva:
            entry = self.bytes_at(pos, 20)
            if entry == b"\0" * 20:
                break
            lookup, _, _, name_rva, first_thunk = struct.unpack("<IIIII", entry)
            dll = self.c_string(name_rva)
            thunk = lookup or first_thunk
            while True:
                (value,) = struct.unpack("<I", self.bytes_at(thunk, 4))
                if value == 0:
                    break
                if not value & 0x80000000:  # by name: a 2-byte hint, then the name
                    found.append((dll, self.c_string(value + 2)))
                thunk += 4
            pos += 20
        return found

    # -- resources -----------------------------------------------------------------------------------

    def resources(self) -> list[Resource]:
        """Every leaf of the resource tree (type / name / language)."""
        root, _ = self.directory(DIR_RESOURCE)
        if not root:
            return []

        def entry_id(value: int) -> int | str:
            if value & 0x80000000:  # a name: a counted UTF-16 string inside the resource section
                at = root + (value & 0x7FFFFFFF)
                (length,) = struct.unpack("<H", self.bytes_at(at, 2))
                return self.bytes_at(at + 2, 2 * length).decode("utf-16-le")
            return value

        def entries(table_rva: int) -> list[tuple[int | str, int]]:
            named, numbered = struct.unpack("<HH", self.bytes_at(table_rva + 12, 4))
            out = []
            for i in range(named + numbered):
                ident, target = struct.unpack("<II", self.bytes_at(table_rva + 16 + 8 * i, 8))
                out.append((entry_id(ident), target))
            return out

        found = []
        for rtype, to_names in entries(root):
            for name, to_langs in entries(root + (to_names & 0x7FFFFFFF)):
                for lang, to_data in entries(root + (to_langs & 0x7FFFFFFF)):
                    if to_data & 0x80000000:
                        raise PeError("resource tree deeper than type / name / language")
                    data_rva, size = struct.unpack("<II", self.bytes_at(root + to_data, 8))
                    found.append(Resource(rtype, name, int(lang), self.bytes_at(data_rva, size)))
        return found

    def resources_of_type(self, rtype: int) -> list[Resource]:
        return [r for r in self.resources() if r.type == rtype]

    def resource(self, rtype: int, name: int | str) -> bytes | None:
        hits = [r.data for r in self.resources() if r.type == rtype and r.name == name]
        return hits[0] if hits else None

    # -- certificate table ---------------------------------------------------------------------------

    def certificate_table(self) -> bytes:
        """The Authenticode signature block: the security directory holds a file offset, not an
        address, and the table is not loaded into memory."""
        offset, size = self.directory(DIR_SECURITY)
        if not offset or not size:
            return b""
        if offset + size > len(self.data):
            raise PeError("the certificate table runs past the end of the file")
        return self.data[offset:offset + size]

    def has_base_relocations(self) -> bool:
        rva, size = self.directory(DIR_BASERELOC)
        return bool(rva and size)


# -- the version resource ------------------------------------------------------------------------

@dataclass(frozen=True)
class VersionInfo:
    file_version: tuple[int, int, int, int]
    product_version: tuple[int, int, int, int]
    strings: dict[str, str]


def _version_node(block: bytes, pos: int) -> tuple[str, bytes, int, list[tuple[str, bytes, int, list]], int]:
    """One node of a version resource: (key, value bytes, value type, children, end)."""
    length, value_length, value_type = struct.unpack_from("<HHH", block, pos)
    end = pos + length
    key_start = pos + 6
    key_end = key_start
    while block[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = block[key_start:key_end].decode("utf-16-le")
    value_at = (key_end + 2 + 3) & ~3
    value_size = value_length * 2 if value_type == 1 else value_length
    value = block[value_at:value_at + value_size]
    child = (value_at + value_size + 3) & ~3
    children = []
    while child < end:
        node = _version_node(block, child)
        children.append(node[:4])
        child = (node[4] + 3) & ~3
    return key, value, value_type, children, end


def read_version(block: bytes) -> VersionInfo:
    key, fixed, _, children, _ = _version_node(block, 0)
    if key != "VS_VERSION_INFO" or len(fixed) < 52:
        raise PeError("no VS_VERSION_INFO with a fixed part")
    signature, _, fv_ms, fv_ls, pv_ms, pv_ls = struct.unpack_from("<IIIIII", fixed, 0)
    if signature != 0xFEEF04BD:
        raise PeError("the fixed part has no VS_FIXEDFILEINFO signature")

    def four(ms: int, ls: int) -> tuple[int, int, int, int]:
        return (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)

    strings = {}
    for child_key, _, _, tables in children:
        if child_key != "StringFileInfo":
            continue
        for _, _, _, entries in tables:
            for name, value, value_type, _ in entries:
                text = value.decode("utf-16-le") if value_type == 1 else value.decode("latin-1")
                strings[name] = text.rstrip("\0")
    return VersionInfo(four(fv_ms, fv_ls), four(pv_ms, pv_ls), strings)
