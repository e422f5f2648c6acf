#!/usr/bin/python3
"""The face networks as the project's runtime runs them, against the NumPy reference evaluator
of the TFLite networks, on fixed inputs: seeded noise and the astronaut photo's own detector
input and face crop. The AVX2 kernels against the scalar ones on the same inputs. And the 478
points the landmark network assembles from the graph's outputs against the same points taken
from the reference's outputs.

Run by CTest with the paths in environment variables (see CMakeLists.txt).
"""

import os
import subprocess
import sys
import tempfile
import unittest

import numpy as np

sys.path.insert(0, os.environ["LUMETRA_TOOLS_DIR"])
import tflite_flatbuffer as tfl  # noqa: E402
import tflite_reference as ref  # noqa: E402

PROBE = os.environ["LUMETRA_NETRUN_PROBE"]
TFLITE_DIR = os.environ["LUMETRA_FACE_TFLITE_DIR"]
BUNDLE = os.environ["LUMETRA_FACE_BUNDLE"]
PHOTO = os.environ["LUMETRA_TEST_PHOTO"]

TOLERANCE = 1e-3
KERNEL_AGREEMENT = 1e-4

_models = {}


def model(name):
    if name not in _models:
        with open(os.path.join(TFLITE_DIR, name + ".tflite"), "rb") as f:
            _models[name] = tfl.read_model(f.read())
    return _models[name]


def run_probe(name, x, kernels="best"):
    """Every output of the network, in the model's order, as flat float32 arrays."""
    m = model(name)
    with tempfile.TemporaryDirectory() as tmp:
        src, dst = os.path.join(tmp, "in.f32"), os.path.join(tmp, "out.f32")
        np.ascontiguousarray(x, np.float32).tofile(src)
        args = [PROBE, "run", os.path.join(TFLITE_DIR, name + ".tflite"), src, dst]
        if kernels == "scalar":
            args.append("scalar")
        subprocess.run(args, check=True)
        flat = np.fromfile(dst, np.float32)
    out, at = [], 0
    for i in m.outputs:
        n = int(np.prod(m.tensors[i].shape))
        out.append(flat[at:at + n])
        at += n
    assert at == flat.size, "the probe wrote %d values, the model has %d" % (flat.size, at)
    return out


_photo_inputs = []


def photo_inputs():
    """The photo's letterboxed detector input and its face crop, as the landmarker makes them."""
    if not _photo_inputs:
        with tempfile.TemporaryDirectory() as tmp:
            square, crop = os.path.join(tmp, "square.f32"), os.path.join(tmp, "crop.u8")
            subprocess.run([PROBE, "inputs", BUNDLE, PHOTO, square, crop], check=True)
            _photo_inputs.append(np.fromfile(square, np.float32).reshape(1, 128, 128, 3))
            _photo_inputs.append(np.fromfile(crop, np.uint8).reshape(1, 192, 192, 3))
    return _photo_inputs


def fixed_inputs(size, low):
    """Label -> NHWC input in the network's range: seeded noise, and the photo's input."""
    noise = np.random.default_rng(20240611).uniform(low, 1.0, (1, size, size, 3))
    square, crop = photo_inputs()
    photo = square if size == 128 else crop / 255.0
    return {"noise": noise.astype(np.float32), "photo": photo.astype(np.float32)}


def report(case, name, difference):
    print("%-48s %-24s max |difference| %.2e" % (case, name, difference))


NETWORKS = [
    ("face_detection_short_range", 128, -1.0),
    ("face_landmark", 192, 0.0),
    ("face_landmark_with_attention", 192, 0.0),
]


class Networks(unittest.TestCase):
    def test_every_output_matches_the_reference(self):
        for name, size, low in NETWORKS:
            m = model(name)
            for label, x in fixed_inputs(size, low).items():
                expected = ref.evaluate(m, {m.inputs[0]: x.astype(np.float64)})
                got = run_probe(name, x)
                for index, values in zip(m.outputs, got):
                    want = expected[index].astype(np.float32).ravel()
                    difference = float(np.max(np.abs(values - want)))
                    report("%s (%s)" % (name, label), m.tensors[index].name, difference)
                    with self.subTest(network=name, input=label, output=m.tensors[index].name):
                        self.assertLessEqual(difference, TOLERANCE)

    def test_avx2_and_scalar_kernels_agree(self):
        for name, size, low in NETWORKS:
            x = fixed_inputs(size, low)["noise"]
            best, scalar = run_probe(name, x), run_probe(name, x, "scalar")
            difference = max(float(np.max(np.abs(a - b))) for a, b in zip(best, scalar))
            report("%s (noise)" % name, "best vs scalar", difference)
            with self.subTest(network=name):
                self.assertLessEqual(difference, KERNEL_AGREEMENT)


class LandmarkPoints(unittest.TestCase):
    """The graph's outputs put together into 478 points, against the reference's."""

    def test_478_points_on_the_photo_crop(self):
        m = model("face_landmark_with_attention")
        crop = photo_inputs()[1]
        full = ref.evaluate(m, {m.inputs[0]: crop / 255.0})
        out = {m.tensors[i].name: full[i] for i in m.outputs}
        # The mesh, each region's refined points over its subset, the irises appended with the
        # mean depth of their eye's first 16 contour points.
        points = out["output_mesh_identity"].reshape(468, 3).copy()
        matrices = [op for op in m.operators if op.custom_code == "Landmarks2TransformMatrix"]
        subsets = [tfl.read_flexbuffer(op.custom_options)["subset_idxs"] for op in matrices]
        for name, subset in zip(["output_lips", "output_left_eye", "output_right_eye"], subsets):
            points[subset, :2] = out[name].reshape(-1, 2)
        irises = [out[name].reshape(5, 2) for name in ("output_left_iris", "output_right_iris")]
        iris_depths = [points[subsets[1][:16], 2].mean(), points[subsets[2][:16], 2].mean()]

        with tempfile.TemporaryDirectory() as tmp:
            crop_file, out_file = os.path.join(tmp, "crop.u8"), os.path.join(tmp, "points.f32")
            crop.astype(np.uint8).tofile(crop_file)
            subprocess.run([PROBE, "landmarks", BUNDLE, crop_file, out_file], check=True)
            got = np.fromfile(out_file, np.float32)
        self.assertEqual(got.size, 478 * 3 + 1)
        got_points = got[:-1].reshape(478, 3)
        mesh_difference = float(np.max(np.abs(got_points[:468] - points)))
        iris_difference = float(np.max(np.abs(got_points[468:, :2] - np.concatenate(irises))))
        depth_difference = float(np.max(np.abs(got_points[468:, 2] - np.repeat(iris_depths, 5))))
        report("landmark network (photo crop)", "478 points x, y, z", max(mesh_difference, iris_difference))
        self.assertLessEqual(mesh_difference, TOLERANCE)
        self.assertLessEqual(iris_difference, TOLERANCE)
        self.assertLessEqual(depth_difference, TOLERANCE)
        presence = 1 / (1 + np.exp(-out["conv_faceflag"].item()))
        self.assertAlmostEqual(float(got[-1]), presence, places=4)


if __name__ == "__main__":
    unittest.main(verbosity=2)
