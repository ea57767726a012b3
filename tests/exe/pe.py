"""What Windows reads in a 32-bit Windows program before it runs a line of it (the headers, the
imported DLLs, the resources, the version and the certificate table), read with Debian's
python3-pefile and put in the few terms the checks of this folder use."""
from __future__ import annotations

import re
from dataclasses import dataclass

import pefile

MACHINE_I386 = pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"]
SUBSYSTEM_WINDOWS_GUI = pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"]
FILE_RELOCS_STRIPPED = pefile.IMAGE_CHARACTERISTICS["IMAGE_FILE_RELOCS_STRIPPED"]
DLL_DYNAMIC_BASE = pefile.DLL_CHARACTERISTICS["IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE"]
DLL_NX_COMPAT = pefile.DLL_CHARACTERISTICS["IMAGE_DLLCHARACTERISTICS_NX_COMPAT"]
DLL_TERMINAL_SERVER_AWARE = pefile.DLL_CHARACTERISTICS["IMAGE_DLLCHARACTERISTICS_TERMINAL_SERVER_AWARE"]

RT_RCDATA = pefile.RESOURCE_TYPE["RT_RCDATA"]
RT_VERSION = pefile.RESOURCE_TYPE["RT_VERSION"]
RT_MANIFEST = pefile.RESOURCE_TYPE["RT_MANIFEST"]
RT_ICON = pefile.RESOURCE_TYPE["RT_ICON"]
RT_GROUP_ICON = pefile.RESOURCE_TYPE["RT_GROUP_ICON"]

_DIRECTORIES = [pefile.DIRECTORY_ENTRY[name] for name in (
    "IMAGE_DIRECTORY_ENTRY_IMPORT", "IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT", "IMAGE_DIRECTORY_ENTRY_RESOURCE")]
_SECURITY = pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_SECURITY"]
_BASERELOC = pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_BASERELOC"]
_SECTION_EXECUTABLE = pefile.SECTION_CHARACTERISTICS["IMAGE_SCN_MEM_EXECUTE"]
_RELOCATION_HIGHLOW = pefile.RELOCATION_TYPE["IMAGE_REL_BASED_HIGHLOW"]

# A zero-terminated name of letters, digits and underscores, not the tail of a longer printable run.
_NAME = re.compile(rb"(?<![\x21-\x7e])([A-Za-z_][A-Za-z0-9_]{2,})\0")


class PeError(ValueError):
    """The bytes are no 32-bit PE image, or a table points outside them."""


@dataclass(frozen=True)
class Section:
    name: str
    raw_offset: int
    raw_size: int


@dataclass(frozen=True)
class Resource:
    type: int | str
    name: int | str
    language: int
    data: bytes


@dataclass(frozen=True)
class VersionInfo:
    file_version: tuple[int, int, int, int]
    product_version: tuple[int, int, int, int]
    strings: dict[str, str]


def _four(ms: int, ls: int) -> tuple[int, int, int, int]:
    return (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)


def _text(value: bytes | str) -> str:
    return value if isinstance(value, str) else value.decode("utf-8", "replace")


class PeImage:
    def __init__(self, data: bytes, image: pefile.PE) -> None:
        self.data = data
        self._pe = image
        header, optional = image.FILE_HEADER, image.OPTIONAL_HEADER
        self.machine = header.Machine
        self.characteristics = header.Characteristics
        self.subsystem = optional.Subsystem
        self.dll_characteristics = optional.DllCharacteristics
        self.os_version = (optional.MajorOperatingSystemVersion, optional.MinorOperatingSystemVersion)
        self.subsystem_version = (optional.MajorSubsystemVersion, optional.MinorSubsystemVersion)
        self.sections = [Section(s.Name.rstrip(b"\0").decode("ascii", "replace"), s.PointerToRawData, s.SizeOfRawData)
                         for s in image.sections]

    @classmethod
    def parse(cls, data: bytes) -> "PeImage":
        try:
            image = pefile.PE(data=data, fast_load=True)
            if image.OPTIONAL_HEADER.Magic != pefile.OPTIONAL_HEADER_MAGIC_PE:
                raise PeError("not a 32-bit (PE32) optional header")
            image.parse_data_directories(directories=_DIRECTORIES)
        except pefile.PEFormatError as error:
            raise PeError(str(error)) from None
        return cls(data, image)

    def _directory(self, index: int) -> tuple[int, int]:
        entries = self._pe.OPTIONAL_HEADER.DATA_DIRECTORY
        return (entries[index].VirtualAddress, entries[index].Size) if index < len(entries) else (0, 0)

    # -- imports -------------------------------------------------------------------------------------

    def imported_dlls(self) -> list[str]:
        """Every DLL the loader must find: the import table's and the delay-load table's names."""
        tables = (getattr(self._pe, "DIRECTORY_ENTRY_IMPORT", []) +
                  getattr(self._pe, "DIRECTORY_ENTRY_DELAY_IMPORT", []))
        return [_text(entry.dll) for entry in tables]

    def imported_functions(self) -> list[tuple[str, str]]:
        """(DLL, function) for every function imported by name from the import table."""
        return [(_text(entry.dll), _text(function.name))
                for entry in getattr(self._pe, "DIRECTORY_ENTRY_IMPORT", [])
                for function in entry.imports if function.name]

    def import_slot_references(self) -> dict[str, int]:
        """Function imported by name -> how many places of the executable code name its import
        slot. Every such place holds the slot's absolute address, so each is one entry of the base
        relocations: a direct call, a jump, or a load of the address into a register."""
        slots = {}
        base = self._pe.OPTIONAL_HEADER.ImageBase
        for entry in getattr(self._pe, "DIRECTORY_ENTRY_IMPORT", []):
            for function in entry.imports:
                if function.name:
                    slots[function.address - base] = _text(function.name)
        self._pe.parse_data_directories(directories=[_BASERELOC])
        code = [s for s in self._pe.sections if s.Characteristics & _SECTION_EXECUTABLE]
        counts = dict.fromkeys(slots.values(), 0)
        for block in getattr(self._pe, "DIRECTORY_ENTRY_BASERELOC", []):
            for place in block.entries:
                if place.type != _RELOCATION_HIGHLOW or not any(s.contains_rva(place.rva) for s in code):
                    continue
                target = self._pe.get_dword_at_rva(place.rva) - base
                if target in slots:
                    counts[slots[target]] += 1
        return counts

    def names_outside_the_import_table(self) -> list[str]:
        """Every zero-terminated ASCII name (three or more letters, digits or underscores) in the
        sections, leaving out the import table's own names (its DLLs and functions) and the
        resources (Ravkit.exe carries the Updater there, whose names are its own): how a program
        keeps the names of the functions it binds at run time (GetProcAddress)."""
        blank = bytearray(self.data)
        for entry in getattr(self._pe, "DIRECTORY_ENTRY_IMPORT", []) + getattr(self._pe, "DIRECTORY_ENTRY_DELAY_IMPORT", []):
            name_at = self._pe.get_offset_from_rva(entry.struct.Name if hasattr(entry.struct, "Name") else entry.struct.szName)
            blank[name_at:name_at + len(entry.dll)] = bytes(len(entry.dll))
            for function in entry.imports:
                if function.name and function.name_offset:
                    blank[function.name_offset:function.name_offset + len(function.name)] = bytes(len(function.name))
        resources, _ = self._directory(pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"])
        names = []
        for section in self._pe.sections:
            if resources and section.contains_rva(resources):
                continue
            start = section.PointerToRawData
            raw = bytes(blank[start:start + section.SizeOfRawData])
            names += [m.group(1).decode("ascii") for m in _NAME.finditer(raw)]
        return names

    # -- resources -----------------------------------------------------------------------------------

    def resources(self) -> list[Resource]:
        """Every leaf of the resource tree (type / name / language)."""
        root = getattr(self._pe, "DIRECTORY_ENTRY_RESOURCE", None)
        if root is None:
            return []

        def ident(entry) -> int | str:
            return str(entry.name) if entry.name is not None else entry.id

        found = []
        for rtype in root.entries:
            for name in rtype.directory.entries:
                for language in name.directory.entries:
                    if not hasattr(language, "data"):
                        raise PeError("resource tree deeper than type / name / language")
                    leaf = language.data.struct
                    found.append(Resource(ident(rtype), ident(name), language.id,
                                          self._pe.get_data(leaf.OffsetToData, leaf.Size)))
        return found

    def resources_of_type(self, rtype: int) -> list[Resource]:
        return [r for r in self.resources() if r.type == rtype]

    def resource(self, rtype: int, name: int | str) -> bytes | None:
        hits = [r.data for r in self.resources() if r.type == rtype and r.name == name]
        return hits[0] if hits else None

    def version(self) -> VersionInfo | None:
        """The version resource's numbers and texts, None when there is none."""
        fixed = getattr(self._pe, "VS_FIXEDFILEINFO", None)
        if not fixed:
            return None
        strings = {}
        for info in getattr(self._pe, "FileInfo", [[]])[0]:
            for table in getattr(info, "StringTable", []):
                strings.update({_text(k): _text(v).rstrip("\0") for k, v in table.entries.items()})
        return VersionInfo(_four(fixed[0].FileVersionMS, fixed[0].FileVersionLS),
                           _four(fixed[0].ProductVersionMS, fixed[0].ProductVersionLS), strings)

    # -- certificate table and relocations -----------------------------------------------------------

    def certificate_table(self) -> bytes:
        """The Authenticode signature block: the security directory holds a file offset, not an
        address, and the table is not loaded into memory."""
        offset, size = self._directory(_SECURITY)
        if not offset or not size:
            return b""
        if offset + size > len(self.data):
            raise PeError("the certificate table runs past the end of the file")
        return self.data[offset:offset + size]

    def has_base_relocations(self) -> bool:
        rva, size = self._directory(_BASERELOC)
        return bool(rva and size)
