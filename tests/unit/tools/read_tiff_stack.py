"""Reads a TIFF stack with tifffile, for the native tests: prints what it
found as KEY=VALUE lines on stdout and writes the samples of all pages, in
page order, as little-endian bytes to the file named second (unless the
pages are compressed in a way tifffile cannot decode here).

    read_tiff_stack.py STACK.tif SAMPLES.bin
"""
import sys

import tifffile


def main():
    path, samples = sys.argv[1], sys.argv[2]
    with tifffile.TiffFile(path) as tif:
        print(f"pages={len(tif.pages)}")
        print(f"bigtiff={int(tif.is_bigtiff)}")
        print(f"imagej={int(tif.is_imagej)}")
        print("series=" + "x".join(str(n) for n in tif.series[0].shape))
        for key, value in (tif.imagej_metadata or {}).items():
            if isinstance(value, (int, float, str)):
                print(f"ij.{key}={value!r}")
        for k, page in enumerate(tif.pages):
            shape = "x".join(str(n) for n in page.shape)
            print(f"page.{k}={shape} {page.dtype} {int(page.compression)} {int(page.predictor)} "
                  f"{page.dataoffsets[0]} {page.databytecounts[0]}")
            print(f"desc.{k}=" + page.description.replace("\\", "\\\\").replace("\n", "|"))
        try:
            data = tif.asarray()
        except ValueError as error:  # a codec tifffile lacks here
            print(f"samples=none {error}")
            return
        data.astype(data.dtype.newbyteorder("<")).tofile(samples)
        print("samples=" + str(data.dtype))


main()
