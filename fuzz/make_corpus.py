#!/usr/bin/env python3
"""Writes the seed corpora under fuzz/corpus/, one folder per target; rerun after changing a
target's input layout. Each seed is a real case: the relay's worked-example packets, the
assembler's documented examples, stored preferences as the program writes them."""
import pathlib
import struct

ROOT = pathlib.Path(__file__).resolve().parent / "corpus"


def packet(unit_byte=0x05, ngr_cal=250, ngr_change=-2, port_a=0x1A, trip=0x00, codes=(0, 4, 0)):
    """The datalog's worked example as packet bytes, with a chosen unit byte."""
    return bytes([*codes]) + struct.pack(">h", ngr_cal) + bytes([12, 3]) + \
        struct.pack(">h", ngr_change) + bytes([trip, 0x00, 0, 0, 1, 2, 3, 4, 5, 6, port_a, 0x77,
                                               0x80, 0x00, unit_byte])


PACKETS = {
    "dx410": packet(0x05),
    "dx410hv": packet(0xC5, port_a=0x1E),
    "mrx7410": packet(0x25, trip=0xFF),
    "dx410au": packet(0x5F, codes=(10, 10, 10)),
    "signed": packet(0x05, ngr_cal=-200, ngr_change=-32768, codes=(11, 255, 200)),
}


def chunks(data, sizes):
    out = b""
    for n in sizes:
        out += bytes([n]) + data[:n]
        data = data[n:]
    return out


def assembler():
    two = PACKETS["dx410"] + PACKETS["dx410hv"]
    # flags, size, max/9, lengths, custom start, custom stop, handler behaviour, strings, chunks
    seeds = {
        "size24_chunk50": bytes([0x00, 0, 114, 0x00, 0xFF, 0xFF]) + chunks(two + b"xy", [50]),
        "size24_three_chunks": bytes([0x00, 0, 114, 0x00, 0xFF, 0xFF]) + chunks(two, [10, 10, 10]),
        "size1024_then_24": bytes([0x01, 0, 114, 0x00, 0xFF, 0xFF]) + chunks(two, [30]) +
        bytes([0xFF, 24]) + chunks(two * 2, [48, 48]),
        "start_stop_strip": bytes([0x03, 0, 0, 0x0A, 0xFF, 0xFF]) + b"ABCD" +
        chunks(b"xxABdataCDyy", [5, 7]),
        "start_stop_include": bytes([0x0B, 0, 0, 0x0A, 0xFF, 0xFF]) + b"ABCD" +
        chunks(b"xxABdataCDyyABmoreCD", [20]),
        "case_insensitive": bytes([0x07, 0, 0, 0x02, 0xFF, 0xFF]) + b"ab" +
        chunks(b"--AB-aB-Ab", [10]),
        "no_start_overflow": bytes([0x00, 0, 2, 0x03, 0xFF, 0xFF]) + b"QQQ" +
        chunks(bytes(range(40)), [20, 20]),
        "resize_in_handler": bytes([0x10, 0, 114, 0x10, 0xFF, 0xFF]) + chunks(two * 2, [96]),
        "custom_start_stop": bytes([0x63, 0, 20, 0x00, 3, 5]) + chunks(bytes(range(64)), [64]),
        "no_end_rule": bytes([0x03, 0, 114, 0x01, 0xFF, 0xFF]) + b"S" +
        chunks(two, [7, 0xFE, 17]),
    }
    # The settings above with handlers that behave: nothing special, so byte 6 is 0.
    seeds = {name: data[:6] + b"\0" + data[6:] for name, data in seeds.items()}
    seeds["handler_throws"] = bytes([0x00, 0, 3, 0x10, 0xFF, 0xFF, 0x03]) + chunks(two * 2, [60, 36])
    seeds["handler_feeds"] = bytes([0x00, 0, 114, 0x00, 0xFF, 0xFF, 0x04]) + \
        chunks(two * 2, [30, 50, 16])
    return seeds


def tables():
    # packet, variant selector, ct_series, ef_connection, ct_secondary, ct_primary, voltage,
    # status-text choice, then two int32s for the table functions
    seeds = {}
    for i, (name, p) in enumerate(PACKETS.items()):
        seeds[name] = p + bytes([0x07 | (0x08 if name == "mrx7410" else 0), i % 4, i % 3, i % 2]) + \
            struct.pack(">i", 200) + bytes([i * 2, i % 2]) + struct.pack(">ii", i, 1000 * i)
    seeds["other_ct_extremes"] = PACKETS["dx410"] + bytes([0x10 | 0x07, 2, 2, 1]) + \
        struct.pack(">i", 2**31 - 1) + bytes([0x7F, 1]) + \
        struct.pack(">7i", -1, 11, 2**31 - 1, 2**31 - 1, -(2**31), 0x104, -1) + \
        struct.pack(">ii", -(2**31), 2**31 - 1) + b"a text longer than thirty-two bytes"
    return seeds


STORED = [
    ("port", "COM1"), ("FileName", "/home/user/HXT8120"), ("datalog_enable", "1"),
    ("save_main", "1"), ("save_network", "0"), ("save_tripstat", "1"),
    ("save_setpointstat", "1"), ("save_portA", "1"), ("save_portG", "0"), ("save_portH", "1"),
    ("ct_selected", "1"), ("voltage_selected", "1"), ("show_prompt", "1"),
    ("use_settings", "1"), ("Top", "120"), ("Left", "-40"), ("voltage", "7"),
    ("save_rate", "5"), ("model_type", "2"), ("ct_series", "2"), ("ef_connection", "1"),
    ("ct_primary", "200"), ("ct_secondary", "1"),
]


def preferences_file(values, highest=2, writable=1, folders=("/opt/hxt8120/bin/", "/home/user/Documents")):
    text = "@program=%s\n@documents=%s\n" % folders
    text += "".join("%s=%s\n" % kv for kv in values)
    return bytes([highest & 0xFF, writable]) + text.encode("utf-8", "surrogateescape")


def preferences():
    damaged = dict(STORED, save_rate="abc", voltage="11", model_type="-1", ct_primary="2147483648",
                   Top="+3", Left="007", ct_series=" 7", show_prompt="0x10")
    return {
        "stored": preferences_file(STORED),
        "factory": preferences_file([kv for kv in STORED if kv[0] != "use_settings"], writable=0),
        "damaged": preferences_file(damaged.items()),
        "truncated": preferences_file(STORED)[:200],
        "one_model_selector": preferences_file(STORED, highest=0, folders=("", "")),
        "long_name": preferences_file(dict(STORED, FileName="\u00e9" * 245).items()),
        "binary": bytes([0xFF, 0x01]) + b"FileName=\x00\xff\xfe\x80\nvoltage=\x00\n=\n\n",
    }


def datalog():
    # groups, selector, month, day, hour, minute, second, packet, [20 int32s], base name
    seeds = {
        "every_group": bytes([0x7F, 0x07, 8, 25, 14, 3, 27]) + PACKETS["dx410"] + b"/tmp/HXT8120",
        "no_group": bytes([0x00, 0x00, 1, 1, 0, 0, 0]) + PACKETS["dx410"] + b"HXT8120",
        "hv_main_network": bytes([0x03, 0x07, 12, 31, 23, 59, 59]) + PACKETS["dx410hv"] + b"log",
        "au_ports": bytes([0x7C, 0x07, 2, 29, 9, 5, 0]) + PACKETS["dx410au"] + b"C:\\Logs\\HXT",
        "mrx_time_as_is": bytes([0x55, 0x2F, 0xFF, 0x80, 0x7F, 0xF6, 0x00]) +
        PACKETS["mrx7410"] + b"",
        "arbitrary_fields": bytes([0x7F, 0x13, 8, 25, 14, 3, 27]) + PACKETS["signed"] +
        struct.pack(">20i", *[(-1) ** k * (2**31 - 1 - k) for k in range(20)]) + b"x" * 244,
    }
    return seeds


def main():
    for target, seeds in {
        "fuzz_com_data_packet": assembler(),
        "fuzz_status_tables": tables(),
        "fuzz_preferences": preferences(),
        "fuzz_datalog_format": datalog(),
    }.items():
        folder = ROOT / target
        folder.mkdir(parents=True, exist_ok=True)
        for name, data in seeds.items():
            (folder / ("seed_" + name)).write_bytes(data)


if __name__ == "__main__":
    main()
