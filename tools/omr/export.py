#!/usr/bin/env python3
"""Exports a checkpoint as the program's model folder: "zeus-encoder.onnx",
"zeus-decoder.onnx" and "tokens.txt", with exactly the form the program's runner checks:

    encoder  image float [1, 192, W, 1]            -> memory [1, T, D], keys [1, T, D]
    decoder  token int32 [1], state_h float [1, S], state_c float [1, S], memory, keys
                                                   -> scores [1, V], state_h_out [1, S], state_c_out [1, S]

and checks the declared shapes of the written files before it returns.

    export.py CHECKPOINT OUT_FOLDER
"""

import os
import sys

os.environ.setdefault("OMP_WAIT_POLICY", "PASSIVE")
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

import onnx  # noqa: E402
import torch  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import vocab  # noqa: E402
from model import ExportDecoder, ExportEncoder, reader_for  # noqa: E402

OPSET = 13


def dims(value):
    return [d.dim_value if d.HasField("dim_value") else d.dim_param for d in value.type.tensor_type.shape.dim]


def set_dims(value, shape):
    tensor_shape = value.type.tensor_type.shape
    del tensor_shape.dim[:]
    for d in shape:
        dim = tensor_shape.dim.add()
        if isinstance(d, int):
            dim.dim_value = d
        else:
            dim.dim_param = d


def check(folder, vocabulary):
    """The form the runner relies on; raises when it differs."""
    encoder = onnx.load(os.path.join(folder, "zeus-encoder.onnx"))
    decoder = onnx.load(os.path.join(folder, "zeus-decoder.onnx"))
    onnx.checker.check_model(encoder)
    onnx.checker.check_model(decoder)
    enc_in, enc_out = encoder.graph.input, encoder.graph.output
    dec_in, dec_out = decoder.graph.input, decoder.graph.output
    assert len(enc_in) == 1 and len(enc_out) == 2, "encoder: 1 input, 2 outputs"
    assert len(dec_in) == 5 and len(dec_out) == 3, "decoder: 5 inputs, 3 outputs"
    image = dims(enc_in[0])
    assert len(image) == 4 and image[0] == 1 and image[1] == 192 and image[3] == 1, f"image {image}"
    assert enc_in[0].type.tensor_type.elem_type == onnx.TensorProto.FLOAT
    assert dec_in[0].type.tensor_type.elem_type == onnx.TensorProto.INT32 and dims(dec_in[0]) == [1]
    state = dims(dec_in[1])
    assert len(state) == 2 and isinstance(state[1], int) and state[1] >= 1, f"state {state}"
    assert dims(dec_in[2]) == state and dims(dec_out[1]) == state and dims(dec_out[2]) == state
    scores = dims(dec_out[0])
    assert len(scores) == 2 and scores[1] == vocabulary, f"scores {scores} for {vocabulary} words"
    return state[1]


def export(checkpoint, folder):
    state = torch.load(checkpoint)
    words = state.get("words", vocab.tokens())
    model = reader_for(state, len(words))
    model.eval()
    os.makedirs(folder, exist_ok=True)

    encoder_path = os.path.join(folder, "zeus-encoder.onnx")
    decoder_path = os.path.join(folder, "zeus-decoder.onnx")
    image = torch.ones(1, 192, 640, 1)
    with torch.no_grad():
        memory, keys = model.encoder(image.permute(0, 3, 1, 2))
    torch.onnx.export(ExportEncoder(model), (image,), encoder_path, opset_version=OPSET,
                      input_names=["image"], output_names=["memory", "keys"],
                      dynamic_axes={"image": {2: "W"}, "memory": {1: "T"}, "keys": {1: "T"}})
    size = 2 * model.decoder.hidden + model.decoder.width
    token = torch.zeros(1, dtype=torch.int32)
    states = torch.zeros(1, size), torch.zeros(1, size)
    torch.onnx.export(ExportDecoder(model), (token, *states, memory, keys), decoder_path,
                      opset_version=OPSET,
                      input_names=["token", "state_h", "state_c", "memory", "keys"],
                      output_names=["scores", "state_h_out", "state_c_out"],
                      dynamic_axes={"memory": {1: "T"}, "keys": {1: "T"}})

    # The runner reads the declared shapes: write them whole, whatever the exporter inferred.
    decoder = onnx.load(decoder_path)
    set_dims(decoder.graph.output[0], [1, len(words)])
    set_dims(decoder.graph.output[1], [1, size])
    set_dims(decoder.graph.output[2], [1, size])
    onnx.save(decoder, decoder_path)
    encoder = onnx.load(encoder_path)
    set_dims(encoder.graph.input[0], [1, 192, "W", 1])
    onnx.save(encoder, encoder_path)

    with open(os.path.join(folder, "tokens.txt"), "w", encoding="utf-8", newline="\n") as out:
        for word in words:
            out.write(word + "\n")
    check(folder, len(words))
    return folder


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    export(sys.argv[1], sys.argv[2])
    print("exported", sys.argv[2])
