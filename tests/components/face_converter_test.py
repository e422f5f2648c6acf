#!/usr/bin/python3
"""The converted face networks, as OpenCV runs them, against the NumPy reference evaluator of
the original TFLite networks, on fixed inputs: seeded noise and the astronaut photo's own
detector input and face crop. Also the landmark runner's custom operators (C++) against the
reference's, on that crop.

Run by CTest with the paths in environment variables (see CMakeLists.txt).
"""

import os
import struct
import subprocess
import sys
import tempfile
import unittest

import numpy as np

sys.path.insert(0, os.environ["LUMETRA_TOOLS_DIR"])
import tflite_flatbuffer as tfl  # noqa: E402
import tflite_reference as ref  # noqa: E402

PROBE = os.environ["LUMETRA_FACEMESH_PROBE"]
TFLITE_DIR = os.environ["LUMETRA_FACE_TFLITE_DIR"]
ONNX_DIR = os.environ["LUMETRA_FACE_MODELS_DIR"]
BUNDLE = os.environ["LUMETRA_FACE_BUNDLE"]
PHOTO = os.environ["LUMETRA_TEST_PHOTO"]

TOLERANCE = 1e-3

_models = {}


def model(name):
    if name not in _models:
        with open(os.path.join(TFLITE_DIR, name + ".tflite"), "rb") as f:
            _models[name] = tfl.read_model(f.read())
    return _models[name]


def tensor_index(m, name):
    return next(i for i, t in enumerate(m.tensors) if t.name == name)


def to_nchw(a):
    return a.transpose(0, 3, 1, 2) if a.ndim == 4 else a


def run_onnx(onnx_file, inputs, outputs):
    """inputs: name -> NHWC array; outputs: names. Returns name -> flat float32 array."""
    with tempfile.TemporaryDirectory() as tmp:
        args = [PROBE, "onnx", os.path.join(ONNX_DIR, onnx_file)]
        for k, (name, array) in enumerate(inputs.items()):
            nchw = np.ascontiguousarray(to_nchw(np.asarray(array, np.float32)))
            path = os.path.join(tmp, "in%d.f32" % k)
            nchw.tofile(path)
            args += ["--input", name, path] + [str(n) for n in nchw.shape]
        for k, name in enumerate(outputs):
            args += ["--output", name, os.path.join(tmp, "out%d.f32" % k)]
        subprocess.run(args, check=True)
        return {name: np.fromfile(os.path.join(tmp, "out%d.f32" % k), np.float32) for k, name in enumerate(outputs)}


_photo_inputs = []


def photo_inputs():
    """The photo's letterboxed detector input and its face crop, as the landmarker makes them."""
    if not _photo_inputs:
        with tempfile.TemporaryDirectory() as tmp:
            square, crop = os.path.join(tmp, "square.u8"), os.path.join(tmp, "crop.u8")
            subprocess.run([PROBE, "inputs", BUNDLE, PHOTO, square, crop], check=True)
            _photo_inputs.append(np.fromfile(square, np.uint8).reshape(1, 128, 128, 3))
            _photo_inputs.append(np.fromfile(crop, np.uint8).reshape(1, 192, 192, 3))
    return _photo_inputs


def fixed_inputs(size, low):
    """Name -> NHWC input in the network's range: seeded noise, and the photo's input."""
    noise = np.random.default_rng(20240611).uniform(low, 1.0, (1, size, size, 3))
    square, crop = photo_inputs()
    photo = square / 127.5 - 1.0 if size == 128 else crop / 255.0
    return {"noise": noise, "photo": photo}


def report(case, name, difference):
    print("%-46s %-32s max |difference| %.2e" % (case, name, difference))


class ConvertedNetworks(unittest.TestCase):
    def compare(self, onnx_file, tflite_name, size, low, outputs):
        m = model(tflite_name)
        input_name = m.tensors[m.inputs[0]].name
        for label, x in fixed_inputs(size, low).items():
            expected = ref.evaluate(m, {m.inputs[0]: x})
            got = run_onnx(onnx_file, {input_name: x}, outputs)
            for name in outputs:
                want = to_nchw(expected[tensor_index(m, name)]).astype(np.float32).ravel()
                difference = float(np.max(np.abs(got[name] - want)))
                report("%s (%s)" % (onnx_file, label), name, difference)
                with self.subTest(network=onnx_file, input=label, output=name):
                    self.assertEqual(got[name].shape, want.shape)
                    self.assertLessEqual(difference, TOLERANCE)

    def test_networks(self):
        cases = [
            ("face_detector.onnx", "face_detection_short_range", 128, -1.0, ["classificators", "regressors"]),
            ("face_landmark.onnx", "face_landmark", 192, 0.0, ["conv2d_21", "conv2d_31"]),
            ("landmarks_trunk.onnx", "face_landmark_with_attention", 192, 0.0,
             ["output_mesh_identity", "conv_faceflag", "p_re_lu_3"]),
        ]
        for case in cases:
            self.compare(*case)

    def test_heads_on_the_reference_patches(self):
        m = model("face_landmark_with_attention")
        patches = [i for op in m.operators if op.custom_code == "TransformTensorBilinear" for i in op.outputs]
        heads = ["conv_lips", "conv_left_eye", "conv_left_iris", "conv_right_eye", "conv_right_iris"]
        for label, x in fixed_inputs(192, 0.0).items():
            full = ref.evaluate(m, {m.inputs[0]: x})
            feeds = {m.tensors[i].name: full[i] for i in patches}
            got = run_onnx("landmarks_heads.onnx", feeds, heads)
            for name in heads:
                want = full[tensor_index(m, name)].astype(np.float32).ravel()
                difference = float(np.max(np.abs(got[name] - want)))
                report("landmarks_heads.onnx (%s)" % label, name, difference)
                with self.subTest(input=label, output=name):
                    self.assertLessEqual(difference, TOLERANCE)


class ConverterRefuses(unittest.TestCase):
    """Anything outside the operators and forms these networks use stops the conversion."""

    def test_operators_it_does_not_cover(self):
        import tflite_to_onnx as conv

        def spoilt(name, change):
            with open(os.path.join(TFLITE_DIR, name + ".tflite"), "rb") as f:
                m = tfl.read_model(f.read())
            change(m)
            return m

        def first(m, code):
            return next(op for op in m.operators if op.code == code)

        def weights_of(m, index):
            """The fp16 tensor behind a dequantized constant."""
            return next(op.inputs[0] for op in m.operators if op.code == "DEQUANTIZE" and op.outputs[0] == index)

        def strided_slice_that_cuts(m):
            op = first(m, "STRIDED_SLICE")
            end = op.inputs[2]
            m.tensors[end].data = np.array(m.tensors[end].data) - 1

        cases = [
            ("face_detection_short_range", lambda m: setattr(first(m, "RELU"), "code", "LOGISTIC"), "LOGISTIC"),
            ("face_detection_short_range", lambda m: setattr(first(m, "CONV_2D"), "code", "CUSTOM"), "custom operators"),
            ("face_landmark", lambda m: setattr(first(m, "CONV_2D").options, "scalar",
                                                lambda n, fmt, default=0: 2 if n == 3 else 1), "activation"),
            ("face_landmark", lambda m: setattr(m.tensors[weights_of(m, first(m, "PRELU").inputs[1])], "data",
                                                np.ones((1, 2, 16), np.float16)), "PRELU"),
        ]
        for name, change, message in cases:
            with self.subTest(model=name, expect=message):
                with self.assertRaisesRegex(conv.ConversionError, message):
                    conv.convert_plain(spoilt(name, change))
        with self.assertRaisesRegex(conv.ConversionError, "identity STRIDED_SLICE"):
            conv.split_attention(spoilt("face_landmark_with_attention", strided_slice_that_cuts))
        with self.assertRaisesRegex(conv.ConversionError, "custom operators"):
            conv.convert_plain(model("face_landmark_with_attention"))

    def test_files_the_reader_cannot_take(self):
        with open(os.path.join(TFLITE_DIR, "face_detection_short_range.tflite"), "rb") as f:
            data = bytes(f.read())
        # An operator code outside the list these networks use.
        unknown = bytearray(data)
        root = tfl._Table(memoryview(data), struct.unpack_from("<I", data, 0)[0])
        code = root.tables(1)[0]
        for field, fmt in ((0, "<b"), (3, "<i")):
            pos = code._field(field)
            if pos is not None:
                struct.pack_into(fmt, unknown, pos, 120)
        cases = [
            ("unknown_operator", bytes(unknown), "builtin operator 120 is not supported"),
            ("not_tflite", data[:4] + b"XXXX" + data[8:], "TFL3"),
            ("cut_short", data[:len(data) // 3], "outside the file"),
        ]
        for name, content, message in cases:
            with self.subTest(name):
                with self.assertRaisesRegex(tfl.FormatError, message):
                    tfl.read_model(content)


class LandmarkRunner(unittest.TestCase):
    """Trunk, C++ custom operators and heads together against the whole reference network."""

    def test_478_points_on_the_photo_crop(self):
        m = model("face_landmark_with_attention")
        crop = photo_inputs()[1]
        full = ref.evaluate(m, {m.inputs[0]: crop / 255.0})
        out = {m.tensors[i].name: full[i] for i in m.outputs}
        # The 478 points as the reference network's outputs define them: the mesh, each region's
        # refined points over its subset, the irises appended.
        points = out["output_mesh_identity"].reshape(468, 3).copy()
        matrices = [op for op in m.operators if op.custom_code == "Landmarks2TransformMatrix"]
        subsets = [tfl.read_flexbuffer(op.custom_options)["subset_idxs"] for op in matrices]
        for name, subset in zip(["output_lips", "output_left_eye", "output_right_eye"], subsets):
            points[subset, :2] = out[name].reshape(-1, 2)
        irises = [out[name].reshape(5, 2) for name in ("output_left_iris", "output_right_iris")]

        with tempfile.TemporaryDirectory() as tmp:
            crop_file, out_file = os.path.join(tmp, "crop.u8"), os.path.join(tmp, "points.f32")
            crop.astype(np.uint8).tofile(crop_file)
            subprocess.run([PROBE, "landmarks", BUNDLE, crop_file, out_file], check=True)
            got = np.fromfile(out_file, np.float32)
        self.assertEqual(got.size, 478 * 3 + 1)
        got_points = got[:-1].reshape(478, 3)
        mesh_difference = float(np.max(np.abs(got_points[:468] - points)))
        iris_difference = float(np.max(np.abs(got_points[468:, :2] - np.concatenate(irises))))
        report("landmark runner (photo crop)", "478 points x, y, z", max(mesh_difference, iris_difference))
        self.assertLessEqual(mesh_difference, TOLERANCE)
        self.assertLessEqual(iris_difference, TOLERANCE)
        presence = 1 / (1 + np.exp(-out["conv_faceflag"].item()))
        self.assertAlmostEqual(float(got[-1]), presence, places=4)


if __name__ == "__main__":
    unittest.main(verbosity=2)
