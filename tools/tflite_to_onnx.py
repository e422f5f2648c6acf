#!/usr/bin/python3
"""Converts the face-mesh TFLite networks into ONNX graphs that OpenCV's dnn module loads.

    tflite_to_onnx.py plain MODEL.tflite OUT.onnx
        the whole network as one graph (the detector, the 468-point landmark network);
    tflite_to_onnx.py attention MODEL.tflite TRUNK.onnx HEADS.onnx REGIONS.txt
        the 478-point attention network split around its three custom operators: the trunk
        (image to mesh, face flag and feature map), the heads (three feature patches to the
        refined lips, eyes and irises) and a text description of the regions that the
        landmark runner needs to compute the custom operators between them.

Only the operators these networks use are covered; anything else stops the conversion with
the operator's index and name. TFLite tensors are NHWC, OpenCV runs NCHW: every 4-D activation
becomes NCHW in the graph, and constants and axes are rearranged to match. The graph inputs are
therefore NCHW too (1x3xHxW for an image).
"""

import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

import tflite_flatbuffer as tfl

OPSET = 11
NHWC_TO_NCHW = (0, 3, 1, 2)
NCHW_TO_NHWC = (0, 2, 3, 1)
ACTIVATIONS = {0: None, 1: "Relu"}  # fused activation codes: NONE, RELU


class ConversionError(RuntimeError):
    pass


def _nchw_shape(shape):
    return [shape[i] for i in NHWC_TO_NCHW] if len(shape) == 4 else list(shape)


def _same_padding(size, kernel, stride, dilation=1):
    """TFLite's SAME padding along one axis: (before, after)."""
    out = -(-size // stride)
    total = max((out - 1) * stride + (kernel - 1) * dilation + 1 - size, 0)
    return total // 2, total - total // 2


class _GraphBuilder:
    def __init__(self, model):
        self.model = model
        self.nodes = []
        self.initializers = []
        self.constants = {}  # tensor index -> float32 / int32 array (NHWC, as in TFLite)
        self.names = {}  # tensor index -> ONNX value name
        self.counter = 0

    # --- names and constants ----------------------------------------------------------------

    def fresh(self, base):
        self.counter += 1
        return "%s__%d" % (base, self.counter)

    def name(self, index):
        if index not in self.names:
            raise ConversionError("tensor %d (%s) is used before it is computed"
                                  % (index, self.model.tensors[index].name))
        return self.names[index]

    def constant(self, index):
        if index in self.constants:
            return self.constants[index]
        data = self.model.tensors[index].data
        return None if data is None else np.asarray(data)

    def initializer(self, base, array):
        name = self.fresh(base)
        self.initializers.append(numpy_helper.from_array(np.ascontiguousarray(array), name))
        return name

    def node(self, op_type, inputs, output, **attrs):
        self.nodes.append(helper.make_node(op_type, inputs, [output], name=output, **attrs))
        return output

    def activation(self, op, value, code, out_name):
        kind = ACTIVATIONS.get(code, "?")
        if kind == "?":
            raise ConversionError("operator %d (%s): fused activation %d is not supported" % (op.index, op.code, code))
        if kind is None:
            return value
        return self.node(kind, [value], out_name)

    # --- operators -----------------------------------------------------------------------------

    def convert(self, op):
        handler = getattr(self, "_op_" + op.code.lower(), None)
        if handler is None:
            raise ConversionError("operator %d: %s %s is not supported by this converter"
                                  % (op.index, op.code, op.custom_code))
        handler(op)

    def _op_dequantize(self, op):
        source = self.constant(op.inputs[0])
        if source is None:
            raise ConversionError("operator %d: DEQUANTIZE of a computed tensor" % op.index)
        self.constants[op.outputs[0]] = source.astype(np.float32)

    def _conv_padding(self, op, x, shape_in, kernel, stride, dilation, padding_code):
        """Pads for the ONNX node; an asymmetric SAME padding becomes a Pad node in front."""
        if padding_code == 1:  # VALID
            return x, [0, 0, 0, 0]
        if padding_code != 0:
            raise ConversionError("operator %d: padding %d" % (op.index, padding_code))
        top, bottom = _same_padding(shape_in[1], kernel[0], stride[0], dilation[0])
        left, right = _same_padding(shape_in[2], kernel[1], stride[1], dilation[1])
        if top == bottom and left == right:
            return x, [top, left, bottom, right]
        if op.code == "MAX_POOL_2D":
            raise ConversionError("operator %d: asymmetric SAME padding of a max pool" % op.index)
        pads = self.initializer("pads", np.array([0, 0, top, left, 0, 0, bottom, right], np.int64))
        padded = self.node("Pad", [x, pads], self.fresh("same_pad"), mode="constant")
        return padded, [0, 0, 0, 0]

    def _op_conv_2d(self, op, depthwise=False):
        o = op.options
        weights = self.constant(op.inputs[1])
        bias = self.constant(op.inputs[2]) if len(op.inputs) > 2 and op.inputs[2] >= 0 else None
        if weights is None:
            raise ConversionError("operator %d: %s with computed weights" % (op.index, op.code))
        shape_in = self.model.tensors[op.inputs[0]].shape
        if depthwise:
            # Options: padding, stride_w, stride_h, depth_multiplier, activation, dilations.
            padding, stride = o.scalar(0, "b"), (o.scalar(2, "i"), o.scalar(1, "i"))
            activation = o.scalar(4, "b")
            dilation = (o.scalar(6, "i", 1), o.scalar(5, "i", 1))
            w = weights.transpose(3, 0, 1, 2)  # 1,H,W,C*m -> C*m,1,H,W
            group = shape_in[3]
        else:
            # Options: padding, stride_w, stride_h, activation, dilation_w, dilation_h.
            padding, stride = o.scalar(0, "b"), (o.scalar(2, "i"), o.scalar(1, "i"))
            activation = o.scalar(3, "b")
            dilation = (o.scalar(5, "i", 1), o.scalar(4, "i", 1))
            w = weights.transpose(0, 3, 1, 2)  # O,H,W,I -> O,I,H,W
            group = 1
        kernel = weights.shape[1:3]
        x, pads = self._conv_padding(op, self.name(op.inputs[0]), shape_in, kernel, stride, dilation, padding)
        inputs = [x, self.initializer("weights", w.astype(np.float32))]
        if bias is not None:
            inputs.append(self.initializer("bias", bias.astype(np.float32)))
        out = self.model.tensors[op.outputs[0]].name
        conv = self.node("Conv", inputs, out if activation == 0 else self.fresh(out), kernel_shape=list(kernel),
                         strides=list(stride), dilations=list(dilation), pads=pads, group=group)
        self.names[op.outputs[0]] = self.activation(op, conv, activation, out)

    def _op_depthwise_conv_2d(self, op):
        self._op_conv_2d(op, depthwise=True)

    def _op_max_pool_2d(self, op):
        o = op.options  # padding, stride_w, stride_h, filter_width, filter_height, activation
        stride, kernel = (o.scalar(2, "i"), o.scalar(1, "i")), (o.scalar(4, "i"), o.scalar(3, "i"))
        shape_in = self.model.tensors[op.inputs[0]].shape
        x, pads = self._conv_padding(op, self.name(op.inputs[0]), shape_in, kernel, stride, (1, 1), o.scalar(0, "b"))
        out = self.model.tensors[op.outputs[0]].name
        activation = o.scalar(5, "b")
        pool = self.node("MaxPool", [x], out if activation == 0 else self.fresh(out), kernel_shape=list(kernel),
                         strides=list(stride), pads=pads)
        self.names[op.outputs[0]] = self.activation(op, pool, activation, out)

    def _op_prelu(self, op):
        alpha = self.constant(op.inputs[1])
        shape_in = self.model.tensors[op.inputs[0]].shape
        if alpha is None or len(shape_in) != 4 or alpha.size != shape_in[3]:
            raise ConversionError("operator %d: PRELU needs one constant slope per channel" % op.index)
        slope = self.initializer("slope", alpha.reshape(-1, 1, 1).astype(np.float32))
        self.names[op.outputs[0]] = self.node("PRelu", [self.name(op.inputs[0]), slope],
                                              self.model.tensors[op.outputs[0]].name)

    def _op_relu(self, op):
        self.names[op.outputs[0]] = self.node("Relu", [self.name(op.inputs[0])], self.model.tensors[op.outputs[0]].name)

    def _binary(self, op, onnx_op):
        code = op.options.scalar(0, "b") if op.options is not None else 0
        a, b = op.inputs
        if self.constant(a) is not None or self.constant(b) is not None:
            raise ConversionError("operator %d: %s with a constant operand is not supported" % (op.index, op.code))
        if self.model.tensors[a].shape != self.model.tensors[b].shape:
            raise ConversionError("operator %d: %s of different shapes (broadcasting)" % (op.index, op.code))
        out = self.model.tensors[op.outputs[0]].name
        value = self.node(onnx_op, [self.name(a), self.name(b)], out if code == 0 else self.fresh(out))
        self.names[op.outputs[0]] = self.activation(op, value, code, out)

    def _op_add(self, op):
        self._binary(op, "Add")

    def _op_mul(self, op):
        self._binary(op, "Mul")

    def _op_pad(self, op):
        paddings = self.constant(op.inputs[1])
        shape_in = self.model.tensors[op.inputs[0]].shape
        if paddings is None or paddings.shape != (len(shape_in), 2):
            raise ConversionError("operator %d: PAD needs constant paddings, one pair per axis" % op.index)
        order = NHWC_TO_NCHW if len(shape_in) == 4 else range(len(shape_in))
        pads = [int(paddings[i][0]) for i in order] + [int(paddings[i][1]) for i in order]
        if min(pads) < 0:
            raise ConversionError("operator %d: negative padding" % op.index)
        pads_name = self.initializer("pads", np.array(pads, np.int64))
        self.names[op.outputs[0]] = self.node("Pad", [self.name(op.inputs[0]), pads_name],
                                              self.model.tensors[op.outputs[0]].name, mode="constant")

    def _op_reshape(self, op):
        shape_in = self.model.tensors[op.inputs[0]].shape
        shape_out = self.model.tensors[op.outputs[0]].shape
        out = self.model.tensors[op.outputs[0]].name
        x = self.name(op.inputs[0])
        # A reshape orders elements as NHWC does; a 4-D tensor with more than one pixel must be
        # brought back to that order first (and a 4-D result taken to NCHW afterwards).
        if len(shape_in) == 4 and shape_in[1] * shape_in[2] > 1:
            x = self.node("Transpose", [x], self.fresh(out + "_nhwc"), perm=list(NCHW_TO_NHWC))
        spatial_out = len(shape_out) == 4 and shape_out[1] * shape_out[2] > 1
        target = list(shape_out) if spatial_out or len(shape_out) != 4 else _nchw_shape(shape_out)
        shape_name = self.initializer("shape", np.array(target, np.int64))
        if spatial_out:
            y = self.node("Reshape", [x, shape_name], self.fresh(out))
            self.names[op.outputs[0]] = self.node("Transpose", [y], out, perm=list(NHWC_TO_NCHW))
        else:
            self.names[op.outputs[0]] = self.node("Reshape", [x, shape_name], out)

    def _op_concatenation(self, op):
        o = op.options  # axis, activation
        rank = len(self.model.tensors[op.outputs[0]].shape)
        axis = o.scalar(0, "i") % rank
        if rank == 4:
            axis = NHWC_TO_NCHW.index(axis)
        out = self.model.tensors[op.outputs[0]].name
        value = self.node("Concat", [self.name(i) for i in op.inputs], out if o.scalar(1, "b") == 0 else self.fresh(out),
                          axis=axis)
        self.names[op.outputs[0]] = self.activation(op, value, o.scalar(1, "b"), out)

    def _op_strided_slice(self, op):
        # Only the identity slice (whole tensor, step 1) occurs; anything else is refused.
        shape = self.model.tensors[op.inputs[0]].shape
        begin, end, strides = (self.constant(i) for i in op.inputs[1:4])
        o = op.options
        masks = [o.scalar(k, "i") for k in range(5)] if o is not None else [0] * 5
        whole = (begin is not None and end is not None and strides is not None
                 and all(int(b) == 0 or (masks[0] >> k) & 1 for k, b in enumerate(begin))
                 and all(int(e) == n or (masks[1] >> k) & 1 for k, (e, n) in enumerate(zip(end, shape)))
                 and all(int(s) == 1 for s in strides) and not any(masks[2:]))
        if not whole:
            raise ConversionError("operator %d: only the identity STRIDED_SLICE is supported" % op.index)
        self.names[op.outputs[0]] = self.node("Identity", [self.name(op.inputs[0])],
                                              self.model.tensors[op.outputs[0]].name)


def _producers(model):
    return {out: op for op in model.operators for out in op.outputs}


def convert_subgraph(model, inputs, outputs, graph_name):
    """An ONNX model computing the tensors `outputs` from the tensors `inputs`."""
    producers = _producers(model)
    needed, stack = set(), list(outputs)
    while stack:
        index = stack.pop()
        if index in inputs or index in needed:
            continue
        needed.add(index)
        op = producers.get(index)
        if op is None:
            if model.tensors[index].data is None:
                raise ConversionError("tensor %d (%s) has no producer and no data" % (index, model.tensors[index].name))
            continue
        stack.extend(i for i in op.inputs if i >= 0)
    builder = _GraphBuilder(model)
    graph_inputs = []
    for index in inputs:
        t = model.tensors[index]
        builder.names[index] = t.name
        graph_inputs.append(helper.make_tensor_value_info(t.name, TensorProto.FLOAT, _nchw_shape(t.shape)))
    for op in model.operators:  # TFLite keeps operators in execution order
        if any(out in needed for out in op.outputs):
            builder.convert(op)
    graph_outputs = []
    for index in outputs:
        t = model.tensors[index]
        name = builder.name(index)
        if name != t.name:
            name = builder.node("Identity", [name], t.name)
        graph_outputs.append(helper.make_tensor_value_info(name, TensorProto.FLOAT, _nchw_shape(t.shape)))
    graph = helper.make_graph(builder.nodes, graph_name, graph_inputs, graph_outputs, builder.initializers)
    onnx_model = helper.make_model(graph, producer_name="lumetra-tflite-to-onnx",
                                   opset_imports=[helper.make_opsetid("", OPSET)])
    onnx.checker.check_model(onnx_model)
    return onnx_model


def convert_plain(model):
    if any(op.code == "CUSTOM" for op in model.operators):
        raise ConversionError("the network has custom operators; convert it with 'attention'")
    return convert_subgraph(model, model.inputs, model.outputs, "network")


# --- the attention network -----------------------------------------------------------------

def _trace_back(model, index, through):
    """Follows a tensor back through operators of the given kinds; returns (tensor, ops passed)."""
    producers = _producers(model)
    passed = []
    while index in producers and producers[index].code in through:
        op = producers[index]
        passed.append(op)
        index = op.inputs[0]
    return index, passed


def _mul_constant(builder_model, ops):
    """The constant factor of the single MUL among ops (1.0 when there is none)."""
    muls = [op for op in ops if op.code == "MUL"]
    if len(muls) > 1:
        raise ConversionError("more than one MUL between the mesh and a transform")
    if not muls:
        return np.float32(1.0)
    producers = _producers(builder_model)
    for i in muls[0].inputs[1:]:
        if producers.get(i) is not None and producers[i].code == "DEQUANTIZE":
            return builder_model.tensors[producers[i].inputs[0]].data.astype(np.float32)
        if builder_model.tensors[i].data is not None:
            return builder_model.tensors[i].data.astype(np.float32)
    raise ConversionError("operator %d: MUL without a constant factor" % muls[0].index)


def split_attention(model):
    """Trunk and heads graphs plus the region description of the attention network."""
    producers = _producers(model)
    customs = [op for op in model.operators if op.code == "CUSTOM"]
    kinds = {op.custom_code for op in customs}
    expected = {"Landmarks2TransformMatrix", "TransformTensorBilinear", "TransformLandmarks"}
    if kinds != expected:
        raise ConversionError("expected the custom operators %s, found %s" % (sorted(expected), sorted(kinds)))
    for op in customs:
        if op.version != 2:
            raise ConversionError("operator %d: %s version %d (only version 2 is known)"
                                  % (op.index, op.custom_code, op.version))

    matrix_ops = [op for op in customs if op.custom_code == "Landmarks2TransformMatrix"]
    sampler_ops = [op for op in customs if op.custom_code == "TransformTensorBilinear"]
    point_ops = [op for op in customs if op.custom_code == "TransformLandmarks"]

    mesh, mesh_ops = _trace_back(model, matrix_ops[0].inputs[0], ("MUL", "RESHAPE"))
    mesh_scale = _mul_constant(model, mesh_ops)
    features = sampler_ops[0].inputs[0]
    for op in matrix_ops:
        other, ops = _trace_back(model, op.inputs[0], ("MUL", "RESHAPE"))
        if other != mesh or not np.array_equal(_mul_constant(model, ops), mesh_scale):
            raise ConversionError("operator %d: the transforms read different meshes" % op.index)
    if any(op.inputs[0] != features for op in sampler_ops):
        raise ConversionError("the patch samplers read different feature maps")

    # Model outputs that the trunk computes on its own (the mesh itself, the face flag).
    custom_outputs = {out for op in customs for out in op.outputs}
    trunk_outputs, heads_outputs = [], []
    depends = {}

    def uses_custom(index):
        if index not in depends:
            op = producers.get(index)
            depends[index] = op is not None and (op.code == "CUSTOM" or any(uses_custom(i) for i in op.inputs if i >= 0))
        return depends[index]

    for index in model.outputs:
        if not uses_custom(index):
            trunk_outputs.append(index)
    mesh_output = next((i for i in trunk_outputs if _trace_back(model, i, ("STRIDED_SLICE",))[0] == mesh), None)
    if mesh_output is None:
        raise ConversionError("no model output carries the mesh")
    flag_outputs = [i for i in trunk_outputs if i != mesh_output]
    if len(flag_outputs) != 1 or int(np.prod(model.tensors[flag_outputs[0]].shape)) != 1:
        raise ConversionError("expected one face-flag output next to the mesh")
    trunk_outputs.append(features)

    # Regions in the order of their matrix operators; heads in the order of the model outputs.
    regions = []
    for op in matrix_ops:
        sampler = next(s for s in sampler_ops if s.inputs[1] == op.outputs[0])
        options = tfl.read_flexbuffer(op.custom_options)
        sampler_options = tfl.read_flexbuffer(sampler.custom_options)
        regions.append({"op": op, "sampler": sampler, "options": options, "sampler_options": sampler_options,
                        "heads": []})
    heads_inputs = [r["sampler"].outputs[0] for r in regions]
    output_order = {}
    for position, index in enumerate(model.outputs):
        source, _ = _trace_back(model, index, ("RESHAPE",))
        output_order[source] = position
    heads = []
    for op in point_ops:
        points, _ = _trace_back(model, op.inputs[0], ("RESHAPE",))
        matrix, matrix_ops_passed = _trace_back(model, op.inputs[1], ("MUL",))
        region = next((r for r in regions if r["op"].outputs[0] == matrix), None)
        if region is None or op.outputs[0] not in output_order:
            raise ConversionError("operator %d: TransformLandmarks does not fit the expected dataflow" % op.index)
        factor = _mul_constant(model, matrix_ops_passed).reshape(4, 4)
        if "matrix_scale" in region and not np.array_equal(region["matrix_scale"], factor):
            raise ConversionError("operator %d: two different matrix factors for one region" % op.index)
        region["matrix_scale"] = factor
        count = int(np.prod(model.tensors[points].shape)) // 2
        heads.append((output_order[op.outputs[0]], points, region, count))
    heads.sort(key=lambda h: h[0])
    for _, points, region, count in heads:
        region["heads"].append((model.tensors[points].name, count))
        heads_outputs.append(points)

    trunk = convert_subgraph(model, model.inputs, trunk_outputs, "trunk")
    heads_graph = convert_subgraph(model, heads_inputs, heads_outputs, "heads")
    text = _regions_text(model, mesh_output, flag_outputs[0], features, mesh_scale, regions)
    return trunk, heads_graph, text


def _regions_text(model, mesh_output, flag_output, features, mesh_scale, regions):
    """The description the landmark runner reads: one fact a line, names and numbers."""
    lines = ["lumetra-face-regions 1",
             "trunk_mesh %s" % model.tensors[mesh_output].name,
             "trunk_flag %s" % model.tensors[flag_output].name,
             "trunk_features %s" % model.tensors[features].name,
             "mesh_scale %r" % float(np.asarray(mesh_scale).reshape(-1)[0])]
    for r in regions:
        o, s = r["options"], r["sampler_options"]
        if (o["output_width"], o["output_height"]) != (s["output_width"], s["output_height"]):
            raise ConversionError("a region's matrix and sampler disagree on the patch size")
        if "matrix_scale" not in r:
            raise ConversionError("a region has no head")
        lines.append("region %s %d %d %d %d %r %r %r" % (
            model.tensors[r["sampler"].outputs[0]].name, o["left_rotation_idx"], o["right_rotation_idx"],
            o["output_width"], o["output_height"], float(o["scale_x"]), float(o["scale_y"]),
            float(o.get("target_rotation_radians", 0.0))))
        lines.append("matrix_scale " + " ".join(repr(float(v)) for v in r["matrix_scale"].reshape(-1)))
        lines.append("subset %d %s" % (len(o["subset_idxs"]), " ".join(str(i) for i in o["subset_idxs"])))
        for name, count in r["heads"]:
            lines.append("head %s %d" % (name, count))
    lines.append("end")
    return "\n".join(lines) + "\n"


def main(argv):
    try:
        if len(argv) == 4 and argv[1] == "plain":
            model = tfl.read_model(open(argv[2], "rb").read())
            onnx.save(convert_plain(model), argv[3])
        elif len(argv) == 6 and argv[1] == "attention":
            model = tfl.read_model(open(argv[2], "rb").read())
            trunk, heads, regions = split_attention(model)
            onnx.save(trunk, argv[3])
            onnx.save(heads, argv[4])
            with open(argv[5], "w", encoding="ascii") as f:
                f.write(regions)
        else:
            sys.stderr.write(__doc__)
            return 2
    except (ConversionError, tfl.FormatError, OSError) as error:
        sys.stderr.write("tflite_to_onnx: %s\n" % error)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
