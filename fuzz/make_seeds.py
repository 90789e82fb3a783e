#!/usr/bin/env python3
"""Writes the generated seeds of the fuzz targets under fuzz/corpus/.

The cash operations' corpora get requests whose texts and unknown fields are
128 bytes and longer (two-byte length prefixes) and requests with unknown
groups nested to the nesting budget and one past it, at the top level and
inside the context. fuzz/corpus/request_decode/ then gets, behind one byte
that chooses the request type (its index in the target's table), every seed
of the operation's corpus and requests of every type that hold only the
context, with long fields and deep groups.

Run it again when a type or an operation corpus is added.

fuzz/corpus/bign_verify/ gets the two signature examples of the standard's
appendix (signature, public key, message: the target's input layout) and
their copies with one bit changed in the signature, the key or the message.
"""
import pathlib

HERE = pathlib.Path(__file__).resolve().parent
OUT = HERE / "corpus" / "request_decode"

# Index in the target's table -> the operation corpus holding its requests.
TYPES = ["deposit", "withdraw", "ch_withdraw", "sale", "refund", "rollback", "report", "order"]
# The operations whose corpora also get the long-field and group requests.
CASH = ["deposit", "withdraw", "ch_withdraw"]


def varint(v):
    out = bytearray()
    while v >= 0x80:
        out.append(v & 0x7F | 0x80)
        v >>= 7
    out.append(v)
    return bytes(out)


def key(number, wire_type):
    return varint(number << 3 | wire_type)


def vfield(number, v):
    return key(number, 0) + varint(v)


def lfield(number, body):
    return key(number, 2) + varint(len(body)) + body


def groups(number, depth):
    """`depth` unknown groups nested in one another around one varint."""
    return key(number, 3) * depth + vfield(1, 1) + key(number, 4) * depth


def context(ctx_extra=b""):
    opened = lfield(1, vfield(1, 1_700_000_000))
    return lfield(1, b"BYN") + lfield(3, opened) + vfield(4, 12) + vfield(6, 99) + ctx_extra


def request(cashier, ctx_extra=b"", top_extra=b""):
    """A cash operation's request."""
    ctx = context(ctx_extra)
    header = lfield(1, cashier) + lfield(2, b"BYN") + lfield(3, vfield(1, 1_700_000_100)) + vfield(4, 7)
    doc = lfield(1, header) + vfield(2, 100)
    return lfield(1, ctx) + lfield(2, doc) + lfield(3, b"") + top_extra


def long_and_deep(make):
    """`make(cashier, ctx_extra, top_extra)` with long fields and deep unknown groups.

    Fields 9 and 15 are unknown to every request, 20 and 50 to the context."""
    long_text = "Кассир ".encode() * 20  # 260 bytes
    seeds = {"long_fields": make(long_text, lfield(50, b"x" * 200), lfield(15, b"y" * 300))}
    # The fields of a request have the budget 100, those of its context 99.
    for depth in (99, 100):
        seeds[f"groups_{depth}"] = make(b"A", b"", groups(9, depth))
        seeds[f"context_groups_{depth - 1}"] = make(b"A", groups(20, depth - 1), b"")
    return seeds


def context_only(cashier, ctx_extra, top_extra):
    """The context every request holds as field 1, and nothing else of the request."""
    del cashier
    return lfield(1, context(ctx_extra)) + top_extra


# The key pair and the two signed messages of the bign examples.
BIGN_KEY = bytes.fromhex(
    "BD1A5650179D79E03FCEE49D4C2BD5DDF54CE46D0CF11E4FF87BF7A890857FD0"
    "7AC6A60361E8C8173491686D461B2826190C2EDA5909054A9AB84D2AB9D99A90")
H_TABLE_48 = bytes.fromhex(
    "B194BAC80A08F53B366D008E584A5DE48504FA9D1BB6C7AC252E72C202FDCE0D"
    "5BE3D61217B96181FE6786AD716B890B")
BIGN_EXAMPLES = {
    "g2": (bytes.fromhex("E36B7F0377AE4C524027C387FADF1B20CE72F1530B71F2B5FD3A8C584FE2E1AE"
                         "D20082E30C8AF65011F4FB54649DFD3D"), H_TABLE_48[:13]),
    "g3": (bytes.fromhex("47A63C8B9C936E94B5FAB3D9CBD78366290F3210E163EEC8DB4E921E8479D413"
                         "8F112CC23E6DCE65EC5FF21DF4231C28"), H_TABLE_48),
}


def flip(data, bit):
    out = bytearray(data)
    out[bit // 8] ^= 1 << (bit % 8)
    return bytes(out)


def bign_seeds():
    seeds = {}
    for name, (sig, message) in BIGN_EXAMPLES.items():
        seeds[name] = sig + BIGN_KEY + message
        for part, offset, size in (("sig", 0, 48), ("key", 48, 64), ("msg", 112, len(message))):
            for bit in (0, size * 8 - 1):
                seeds[f"{name}_{part}_bit{bit}"] = flip(seeds[name], offset * 8 + bit)
    return seeds


def main():
    bign = HERE / "corpus" / "bign_verify"
    bign.mkdir(parents=True, exist_ok=True)
    for seed, body in bign_seeds().items():
        (bign / seed).write_bytes(body)
    for name in CASH:
        for seed, body in long_and_deep(request).items():
            (HERE / "corpus" / name / seed).write_bytes(body)
    OUT.mkdir(parents=True, exist_ok=True)
    for index, name in enumerate(TYPES):
        tag = bytes([index])
        for seed, body in long_and_deep(context_only).items():
            (OUT / f"{name}_context_only_{seed}").write_bytes(tag + body)
        corpus = HERE / "corpus" / name
        for seed in sorted(corpus.iterdir()) if corpus.is_dir() else []:
            (OUT / f"{name}_{seed.name}").write_bytes(tag + seed.read_bytes())


if __name__ == "__main__":
    main()
