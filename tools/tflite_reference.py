"""A small NumPy evaluator of the TFLite operators in the face-mesh networks.

It is the yardstick for the project's network runtime (components/netrun), so it is written
straight from the operators' definitions and works in TFLite's own NHWC layout; it shares no
code with the runtime. Arithmetic is float64, so that differences against float32 runtimes come
from the runtimes.
"""

import numpy as np
from numpy.lib.stride_tricks import sliding_window_view

import tflite_flatbuffer as tfl


def _same_pads(size, kernel, stride, dilation):
    out = -(-size // stride)
    total = max((out - 1) * stride + (kernel - 1) * dilation + 1 - size, 0)
    return total // 2, total - total // 2


def _windows(x, kernel, stride, dilation, padding, fill=0.0):
    """Sliding kh x kw windows of an NHWC tensor: shape N, OH, OW, C, kh, kw."""
    kh, kw = kernel
    if padding == 0:  # SAME
        top, bottom = _same_pads(x.shape[1], kh, stride[0], dilation[0])
        left, right = _same_pads(x.shape[2], kw, stride[1], dilation[1])
        x = np.pad(x, ((0, 0), (top, bottom), (left, right), (0, 0)), constant_values=fill)
    span = ((kh - 1) * dilation[0] + 1, (kw - 1) * dilation[1] + 1)
    w = sliding_window_view(x, span, axis=(1, 2))
    return w[:, ::stride[0], ::stride[1], :, ::dilation[0], ::dilation[1]]


def _activation(x, code):
    if code == 0:
        return x
    if code == 1:
        return np.maximum(x, 0)
    if code == 3:
        return np.clip(x, 0, 6)
    raise ValueError("fused activation %d" % code)


def conv_2d(x, weights, bias, options):
    padding, stride = options.scalar(0, "b"), (options.scalar(2, "i"), options.scalar(1, "i"))
    dilation = (options.scalar(5, "i", 1), options.scalar(4, "i", 1))
    win = _windows(x, weights.shape[1:3], stride, dilation, padding)  # N,OH,OW,I,kh,kw
    out = np.einsum("nhwcij,oijc->nhwo", win, weights, optimize=True)
    if bias is not None:
        out = out + bias
    return _activation(out, options.scalar(3, "b"))


def depthwise_conv_2d(x, weights, bias, options):
    padding, stride = options.scalar(0, "b"), (options.scalar(2, "i"), options.scalar(1, "i"))
    multiplier = options.scalar(3, "i")
    dilation = (options.scalar(6, "i", 1), options.scalar(5, "i", 1))
    if multiplier != 1:
        raise ValueError("depth multiplier %d" % multiplier)
    win = _windows(x, weights.shape[1:3], stride, dilation, padding)
    out = np.einsum("nhwcij,ijc->nhwc", win, weights[0], optimize=True)
    if bias is not None:
        out = out + bias
    return _activation(out, options.scalar(4, "b"))


def max_pool_2d(x, options):
    padding, stride = options.scalar(0, "b"), (options.scalar(2, "i"), options.scalar(1, "i"))
    kernel = (options.scalar(4, "i"), options.scalar(3, "i"))
    win = _windows(x, kernel, stride, (1, 1), padding, fill=-np.inf)
    return _activation(win.max(axis=(4, 5)), options.scalar(5, "b"))


def strided_slice(x, begin, end, strides, options):
    masks = [options.scalar(k, "i") for k in range(5)]
    if any(masks[2:]):
        raise ValueError("strided slice with ellipsis, new-axis or shrink masks")
    index = tuple(slice(None if (masks[0] >> k) & 1 else int(b), None if (masks[1] >> k) & 1 else int(e), int(s))
                  for k, (b, e, s) in enumerate(zip(begin, end, strides)))
    return x[index]


# --- the attention network's custom operators, as their definitions read -------------------

def landmarks_to_transform_matrix(mesh, options):
    """A 4x4 matrix from 16x16 patch coordinates to feature-map coordinates for one region."""
    points = mesh[0, :, :2].astype(np.float64)
    left, right = points[options["left_rotation_idx"]], points[options["right_rotation_idx"]]
    rotation = options.get("target_rotation_radians", 0.0) - np.arctan2(right[1] - left[1], right[0] - left[0])
    c, s = np.cos(rotation), np.sin(rotation)
    subset = points[np.asarray(options["subset_idxs"])]
    rotated = subset @ np.array([[c, s], [-s, c]])  # each row p -> R(rotation) p
    low, high = rotated.min(axis=0), rotated.max(axis=0)
    width, height = high - low
    middle = (low + high) / 2
    centre = np.array([[c, -s], [s, c]]).T @ middle  # R(-rotation) m
    ow, oh = options["output_width"], options["output_height"]

    def affine(m2, t):
        m = np.eye(4)
        m[:2, :2] = m2
        m[:2, 3] = t
        return m

    shift_back = affine(np.eye(2), centre)
    unrotate = affine(np.array([[c, s], [-s, c]]), (0, 0))  # R(-rotation)
    scale = affine(np.diag([options["scale_x"] * width / ow, options["scale_y"] * height / oh]), (0, 0))
    shift = affine(np.eye(2), (-ow / 2, -oh / 2))
    return (shift_back @ unrotate @ scale @ shift)[None]


def transform_tensor_bilinear(features, matrix, options):
    """Samples an output_height x output_width patch of an NHWC map through the matrix."""
    _, h, w, channels = features.shape
    oh, ow = options["output_height"], options["output_width"]
    m = matrix[0]
    out = np.zeros((1, oh, ow, channels))
    fmap = features[0].astype(np.float64)
    for v in range(oh):
        for u in range(ow):
            x = m[0, 0] * (u + 0.5) + m[0, 1] * (v + 0.5) + m[0, 3] - 0.5
            y = m[1, 0] * (u + 0.5) + m[1, 1] * (v + 0.5) + m[1, 3] - 0.5
            if not (0 <= x <= w - 1 and 0 <= y <= h - 1):
                continue
            x0, y0 = int(np.floor(x)), int(np.floor(y))
            fx, fy = x - x0, y - y0
            value = np.zeros(channels)
            for dy, wy in ((0, 1 - fy), (1, fy)):
                for dx, wx in ((0, 1 - fx), (1, fx)):
                    xi, yi = x0 + dx, y0 + dy
                    if 0 <= xi < w and 0 <= yi < h:
                        value += wx * wy * fmap[yi, xi]
            out[0, v, u] = value
    return out


def transform_landmarks(points, matrix):
    m = matrix[0]
    p = points[0].astype(np.float64)
    return (p @ m[:2, :2].T + m[:2, 3])[None]


# --- evaluation --------------------------------------------------------------------------------

def evaluate(model, feeds):
    """Runs every operator whose inputs are known; returns all tensors by index.

    feeds maps tensor indices to arrays (NHWC); an operator whose output is fed is skipped, and
    one whose inputs cannot be computed from the feeds is left out, so a part of the network can
    be evaluated by feeding the tensors where it starts.
    """
    values = {i: t.data.astype(np.float64) if t.type != tfl.INT32 else t.data
              for i, t in enumerate(model.tensors) if t.data is not None}
    values.update({i: np.asarray(a, np.float64) for i, a in feeds.items()})
    for op in model.operators:
        if any(out in feeds for out in op.outputs):
            continue
        if any(i >= 0 and i not in values for i in op.inputs):
            continue
        args = [values[i] if i >= 0 else None for i in op.inputs]
        out_shape = model.tensors[op.outputs[0]].shape
        if op.code == "DEQUANTIZE":
            result = args[0].astype(np.float64)
        elif op.code == "CONV_2D":
            result = conv_2d(args[0], args[1], args[2] if len(args) > 2 else None, op.options)
        elif op.code == "DEPTHWISE_CONV_2D":
            result = depthwise_conv_2d(args[0], args[1], args[2] if len(args) > 2 else None, op.options)
        elif op.code == "MAX_POOL_2D":
            result = max_pool_2d(args[0], op.options)
        elif op.code == "PRELU":
            result = np.where(args[0] >= 0, args[0], args[0] * args[1])
        elif op.code == "RELU":
            result = np.maximum(args[0], 0)
        elif op.code == "LOGISTIC":
            result = 1 / (1 + np.exp(-args[0]))
        elif op.code in ("ADD", "MUL"):
            result = args[0] + args[1] if op.code == "ADD" else args[0] * args[1]
            result = _activation(result, op.options.scalar(0, "b") if op.options is not None else 0)
        elif op.code == "PAD":
            result = np.pad(args[0], [(int(a), int(b)) for a, b in args[1]])
        elif op.code == "RESHAPE":
            result = args[0].reshape(out_shape)
        elif op.code == "CONCATENATION":
            result = _activation(np.concatenate(args, axis=op.options.scalar(0, "i")), op.options.scalar(1, "b"))
        elif op.code == "STRIDED_SLICE":
            result = strided_slice(args[0], args[1], args[2], args[3], op.options)
        elif op.code == "CUSTOM":
            options = tfl.read_flexbuffer(op.custom_options) if op.custom_options else {}
            if op.custom_code == "Landmarks2TransformMatrix":
                result = landmarks_to_transform_matrix(args[0], options)
            elif op.custom_code == "TransformTensorBilinear":
                result = transform_tensor_bilinear(args[0], args[1], options)
            elif op.custom_code == "TransformLandmarks":
                result = transform_landmarks(args[0], args[1])
            else:
                raise ValueError("custom operator %s" % op.custom_code)
        else:
            raise ValueError("operator %s" % op.code)
        if tuple(result.shape) != tuple(out_shape):
            raise ValueError("operator %d (%s) gave shape %s, the model says %s"
                             % (op.index, op.code, result.shape, out_shape))
        values[op.outputs[0]] = result
    return values
