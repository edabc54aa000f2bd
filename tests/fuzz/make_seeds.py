#!/usr/bin/env python3
"""Payload seeds for the fuzz targets that read containers: small setups and
disk files built by stubpack over a minimal stub image, written into
OUT/<target>/ (header, textblocks, checksum, extract).

usage: make_seeds.py STUBPACK OUT"""
import os
import struct
import subprocess
import sys
import tempfile


def stub_image():
    img = bytearray(1024)
    img[0:2] = b"MZ"
    img[0x100:0x102] = b"PE"
    for i in range(0x200, len(img)):
        img[i] = (i * 7) & 0xFF
    return bytes(img)


def main():
    stubpack, out = sys.argv[1], sys.argv[2]
    targets = ["header", "textblocks", "checksum", "extract"]
    for t in targets:
        os.makedirs(os.path.join(out, t), exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        def path(name):
            return os.path.join(tmp, name)

        with open(path("stub.exe"), "wb") as f:
            f.write(stub_image())
        with open(path("Engine.exe"), "wb") as f:
            f.write(b"MZ engine " * 40)
        with open(path("data.bin"), "wb") as f:
            f.write(bytes((i * 131 + 17) & 0xFF for i in range(300)))
        with open(path("empty.txt"), "wb"):
            pass
        with open(path("lang.ini"), "w") as f:
            f.write("[ENGLISH]\ns0=Demo\ns7=Bad CRC!\n[GERMAN]\ns0=Probe\n")
        files = [path("Engine.exe"), path("data.bin"), path("empty.txt")]
        variants = {
            "plain": [],
            "agent": ["--agent-url", "http://127.0.0.1/u", "--info-file", "P.info", "--agent-exe", "X_P.exe",
                      "--agent-token", "tok", "--make-agent", "--lang", path("lang.ini")],
            "web": ["--web-url", "http://127.0.0.1/w", "--web-file", "Full.exe", "--web-token", "wt",
                    "--web-size", "77", "--web-confirm"],
            "nosum": ["--no-checksum", "--is-agent", "--run-log"],
            "disks": ["--disk-size", "1400"],
        }
        for name, extra in variants.items():
            outexe = path(name + ".exe")
            cmd = [stubpack, "build", "--stub", path("stub.exe"), "-o", outexe,
                   "--main", "Engine.exe*/S"] + extra + files
            subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
            made = sorted(p for p in os.listdir(tmp) if p.startswith(name + ".exe"))
            for m in made:
                data = open(path(m), "rb").read()
                for t in targets:
                    prefix = b""
                    if t == "checksum":
                        prefix = struct.pack("<H", 74)
                    elif t == "textblocks":
                        # parameters (count, string blocks, limit cut, data limit), then the
                        # bytes from the first text block on (the image left out)
                        hdr = data[-74:]
                        offset = struct.unpack_from("<I", hdr, 4)[0]
                        data_t = data[offset:]
                        with open(os.path.join(out, t, m), "wb") as f:
                            f.write(bytes([2, 2, 74, 255]) + data_t)
                        continue
                    with open(os.path.join(out, t, m), "wb") as f:
                        f.write(prefix + data)


if __name__ == "__main__":
    main()
