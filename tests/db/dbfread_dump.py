#!/usr/bin/python3
"""Dumps dbfread's reading of tables as JSON, one object per table given:

    {"path": ..., "fields": [...], "records": [[value, ...], ...]}
    {"path": ..., "error": "..."}   when dbfread cannot read it

Values: null, true/false, numbers, and tagged text: "S:text", "D:yyyy-mm-dd",
"T:yyyy-mm-ddThh:mm:ss.zzz", "Y:decimal", "X:hex bytes", and "E:why" for a
value dbfread refuses.

dbfread's reading with what it lacks made up here, each named where it is:
- it reads dBase IV memo blocks 8 bytes too far (the block's length counts
  its own 8-byte header) and always in blocks of 512 bytes;
- it skips records whose deletion byte is 0x00 (only "*" marks a deleted
  record);
- it reads field descriptors up to a terminator, past the header's length
  when there is none: here they end with the header (or a descriptor of
  zeros);
- it reads on past the header's record count to the end of the file: the
  records read here are the header's count (at most the whole records the
  file holds);
- Visual FoxPro's _NullFlags are given as raw bytes and V fields with their
  length byte: the flags are applied here, and W and Q fields read;
- a table without a language byte is read as Windows Cyrillic, or in the
  page given before its path as "--encoding NAME" (dbfread reads such a
  table as ASCII and knows no .cpg file); one whose byte names no page
  dbfread knows, with every byte past 0x7F as U+FFFD.
"""
import datetime
import decimal
import json
import os
import struct
import sys

import dbfread
from dbfread import memo as memo_module
from dbfread.codepages import codepages
from dbfread.field_parser import FieldParser


class DB4MemoFile(memo_module.DB4MemoFile):
    def _init(self):
        self._seek(0)
        head = self._read(24)
        size = struct.unpack('<H', head[20:22])[0] if len(head) >= 22 else 0
        self.block_size = size or 512

    def __getitem__(self, index):
        if index <= 0:
            return None
        self._seek(index * self.block_size)
        head = self._read(8)
        if len(head) < 8:
            return None
        if head[:4] != b'\xff\xff\x08\x00':
            # Not a dBase IV block: text up to the end mark, as dBase III.
            data = head + self._read(1 << 20)
            return data.split(b'\x1a', 1)[0]
        length = struct.unpack('<L', head[4:8])[0] - 8
        return self._read(max(0, length))


def open_memofile(filename, dbversion):
    if filename.lower().endswith('.fpt'):
        return memo_module.VFPMemoFile(filename)
    if dbversion == 0x83:
        return memo_module.DB3MemoFile(filename)
    return DB4MemoFile(filename)


dbfread.dbf.open_memofile = open_memofile


def read_field_headers(self, infile):
    end = self.header.headerlen
    while infile.tell() + 32 <= end:
        sep = infile.read(1)
        if sep in (b'\r', b'\n', b'', b'\0'):
            break
        field = dbfread.dbf.DBFField.unpack(sep + infile.read(dbfread.dbf.DBFField.size - 1))
        field.type = chr(ord(field.type))
        if field.type in 'C':
            field.length |= field.decimal_count << 8
            field.decimal_count = 0
        field.name = self._decode_text(field.name.split(b'\0')[0])
        self.field_names.append(field.name)
        self.fields.append(field)


dbfread.dbf.DBF._read_field_headers = read_field_headers


class Parser(FieldParser):
    def parseW(self, field, data):
        memo = self.get_memo(self._parse_memo_index(data))
        return None if memo is None else bytes(memo)

    def parseQ(self, field, data):
        return bytes(data)


def tag(v):
    if v is None or isinstance(v, bool):
        return v
    if isinstance(v, int):
        return v
    if isinstance(v, float):
        return v
    if isinstance(v, decimal.Decimal):
        return 'Y:' + str(v)
    if isinstance(v, datetime.datetime):
        return 'T:' + v.isoformat(timespec='milliseconds')
    if isinstance(v, datetime.date):
        return 'D:' + v.isoformat()
    if isinstance(v, (bytes, bytearray)):
        if type(v) is memo_module.TextMemo:
            return v
        return 'X:' + bytes(v).hex()
    return 'S:' + str(v)


def dump(path, given=None):
    with open(path, 'rb') as f:
        head = f.read(32)
    lang = head[29] if len(head) > 29 else 0
    if given:
        encoding = given
    elif lang == 0:
        encoding = 'cp1251'
    elif lang in codepages:
        encoding = codepages[lang][0]
    else:
        encoding = 'ascii'
    table = dbfread.DBF(path, encoding=encoding, char_decode_errors='replace',
                        parserclass=Parser, ignore_missing_memofile=True)
    parser = Parser(table)
    fields = table.fields
    flags_field = next((f for f in fields if f.name == '_NullFlags'), None)
    # Bits of _NullFlags: per field in order, a V or Q field's length bit,
    # then a nullable field's null bit.
    bits = {}
    n = 0
    for f in fields:
        if f is flags_field or not flags_field:
            continue
        if f.type in 'VQ':
            bits[(id(f), 'len')] = n
            n += 1
        if f.reserved1 & 0x02:  # byte 18 of the descriptor
            bits[(id(f), 'null')] = n
            n += 1
    size = os.path.getsize(path)
    h = table.header
    whole = max(0, (size - h.headerlen) // h.recordlen) if h.recordlen else 0
    count = min(h.numrecords, whole)
    records = []
    with open(path, 'rb') as data, table._open_memofile() as memofile:
        parser = Parser(table, memofile)
        data.seek(h.headerlen)
        for _ in range(count):
            raw = data.read(h.recordlen)
            if raw[:1] == b'*':
                continue
            # By position: dbfread's records are dicts, so a repeated field
            # name would hide the first field of that name.
            pos = 1
            cells = []
            for f in fields:
                cells.append(raw[pos:pos + f.length])
                pos += f.length
            nulls = cells[fields.index(flags_field)] if flags_field else b''
            def bit(k):
                return k is not None and k // 8 < len(nulls) and bool(nulls[k // 8] >> (k % 8) & 1)
            row = []
            for f, cell in zip(fields, cells):
                if f is flags_field:
                    continue
                if bit(bits.get((id(f), 'null'))):
                    row.append(None)
                    continue
                if f.type in 'VQ' and bit(bits.get((id(f), 'len'))):
                    cell = cell[:cell[-1]]
                if f.type == 'V':
                    value = parser.decode_text(cell.rstrip(b'\0 '))
                else:
                    try:
                        value = parser.parse(f, cell)
                    except (ValueError, struct.error) as e:
                        # dbfread refuses the value itself.
                        row.append('E:' + str(e))
                        continue
                if isinstance(value, memo_module.TextMemo):
                    value = parser.decode_text(value)
                row.append(tag(value))
            records.append(row)
    names = [f.name for f in fields if f is not flags_field]
    types = [f.type for f in fields if f is not flags_field]
    return {'path': path, 'fields': names, 'types': types, 'records': records}


def main():
    out = []
    args = sys.argv[1:]
    given = None
    while args:
        path = args.pop(0)
        if path == '--encoding' and args:
            given = args.pop(0)
            continue
        try:
            out.append(dump(path, given))
        except Exception as e:  # dbfread cannot read it: say why
            out.append({'path': path, 'error': '%s: %s' % (type(e).__name__, e)})
        given = None
    json.dump(out, sys.stdout, ensure_ascii=True)


if __name__ == '__main__':
    main()
