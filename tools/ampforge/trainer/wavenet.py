"""The embedded WaveNet shape in PyTorch, with the ".nam" weight order."""

import datetime
import json

import numpy as np
import torch
import torch.nn.functional as F

CHANNELS = 3
DILATIONS = [1, 3, 7, 17, 41, 101, 239, 1, 3, 7, 17, 41, 101, 239, 1, 13,
             1, 3, 7, 17, 41, 101, 239]
KERNELS = [6] * 14 + [15, 15] + [6] * 7
HEAD_KERNEL = 16
NEGATIVE_SLOPE = 0.01
WEIGHT_COUNT = 1871
# Samples of input history one output sample depends on, itself included.
RECEPTIVE_FIELD = 1 + sum(d * (k - 1) for d, k in zip(DILATIONS, KERNELS)) + HEAD_KERNEL - 1


class WaveNet(torch.nn.Module):
    def __init__(self, head_scale=0.02):
        super().__init__()
        c = CHANNELS
        self.rechannel = torch.nn.Parameter(torch.empty(c, 1, 1))
        self.conv_w = torch.nn.ParameterList()
        self.conv_b = torch.nn.ParameterList()
        self.mixin = torch.nn.ParameterList()
        self.l1x1_w = torch.nn.ParameterList()
        self.l1x1_b = torch.nn.ParameterList()
        for k in KERNELS:
            self.conv_w.append(torch.nn.Parameter(torch.empty(c, c, k)))
            self.conv_b.append(torch.nn.Parameter(torch.zeros(c)))
            self.mixin.append(torch.nn.Parameter(torch.empty(c, 1, 1)))
            self.l1x1_w.append(torch.nn.Parameter(torch.empty(c, c, 1)))
            self.l1x1_b.append(torch.nn.Parameter(torch.zeros(c)))
        self.head_w = torch.nn.Parameter(torch.empty(1, c, HEAD_KERNEL))
        self.head_b = torch.nn.Parameter(torch.zeros(1))
        self.head_scale = torch.nn.Parameter(torch.tensor(float(head_scale)))
        self.init_weights()

    def init_weights(self):
        g = torch.nn.init
        for p in [self.rechannel, self.head_w, *self.conv_w, *self.mixin, *self.l1x1_w]:
            fan_in = p.shape[1] * p.shape[2]
            g.uniform_(p, -1.0 / np.sqrt(fan_in), 1.0 / np.sqrt(fan_in))

    def forward(self, x, causal_pad=False, preacts=None):
        """x: (batch, samples). Without causal_pad the output is shorter by
        RECEPTIVE_FIELD - 1 samples (valid convolutions); with it every layer's
        missing history is zero, as in a freshly reset engine. A list in preacts
        gets each layer's activation input, (batch, channels, samples)."""
        x = x.unsqueeze(1)
        cond = x
        h = F.conv1d(x, self.rechannel)
        head = None
        for i, (d, k) in enumerate(zip(DILATIONS, KERNELS)):
            inp = F.pad(h, ((k - 1) * d, 0)) if causal_pad else h
            z = F.conv1d(inp, self.conv_w[i], self.conv_b[i], dilation=d)
            n = z.shape[-1]
            z = z + F.conv1d(cond[..., -n:], self.mixin[i])
            if preacts is not None:
                preacts.append(z)
            z = F.leaky_relu(z, NEGATIVE_SLOPE)
            head = z if head is None else head[..., -n:] + z
            h = h[..., -n:] + F.conv1d(z, self.l1x1_w[i], self.l1x1_b[i])
        if causal_pad:
            head = F.pad(head, (HEAD_KERNEL - 1, 0))
        y = F.conv1d(head, self.head_w, self.head_b)
        return (self.head_scale * y).squeeze(1)

    # ".nam" weight order: rechannel; per layer conv weights (tap innermost),
    # conv bias, input mixin, 1x1 weights, 1x1 bias; head weights, head bias;
    # head_scale last.
    def ordered(self):
        parts = [self.rechannel]
        for i in range(len(KERNELS)):
            parts += [self.conv_w[i], self.conv_b[i], self.mixin[i], self.l1x1_w[i], self.l1x1_b[i]]
        parts += [self.head_w, self.head_b, self.head_scale]
        return parts

    def export_weights(self):
        flat = torch.cat([p.detach().reshape(-1).to(torch.float32) for p in self.ordered()])
        assert flat.numel() == WEIGHT_COUNT
        return flat.numpy()

    def import_weights(self, flat):
        flat = torch.as_tensor(np.asarray(flat, dtype=np.float64))
        assert flat.numel() == WEIGHT_COUNT, flat.numel()
        pos = 0
        with torch.no_grad():
            for p in self.ordered():
                n = p.numel()
                p.copy_(flat[pos:pos + n].reshape(p.shape).to(p.dtype))
                pos += n


def prewarm_length():
    return RECEPTIVE_FIELD


def model_config(head_scale):
    layer = {
        "input_size": 1,
        "condition_size": 1,
        "head": {"out_channels": 1, "kernel_size": HEAD_KERNEL, "bias": True},
        "channels": CHANNELS,
        "kernel_sizes": KERNELS,
        "dilations": DILATIONS,
        "activation": [{"type": "LeakyReLU", "negative_slope": NEGATIVE_SLOPE}] * len(KERNELS),
        "bottleneck": CHANNELS,
        "head1x1": {"active": False, "out_channels": 1, "groups": 1},
        "layer1x1": {"active": True, "groups": 1},
        "groups_input": 1,
        "groups_input_mixin": 1,
        "gating_mode": ["none"] * len(KERNELS),
        "slimmable": None,
    }
    for key in ["conv_pre_film", "conv_post_film", "input_mixin_pre_film", "input_mixin_post_film",
                "activation_pre_film", "activation_post_film", "layer1x1_post_film", "head1x1_post_film"]:
        layer[key] = {"active": False, "shift": True, "groups": 1}
    return {"layers": [layer], "head": None, "head_scale": head_scale}


def write_nam(path, model, gain, loudness, date):
    w = model.export_weights()
    doc = {
        "version": "0.7.0",
        "metadata": {
            "date": {"year": date.year, "month": date.month, "day": date.day,
                     "hour": date.hour, "minute": date.minute, "second": date.second},
            "loudness": float(loudness),
            "gain": float(gain),
        },
        "architecture": "WaveNet",
        "config": model_config(float(w[-1])),
        "sample_rate": 48000,
    }
    doc_text = json.dumps({k: v for k, v in doc.items() if k != "weights"}, separators=(",", ":"))
    weights_text = ",".join(repr_f32(v) for v in w)
    doc_text = doc_text[:-1] + ',"weights":[' + weights_text + "]}"
    with open(path, "w") as f:
        f.write(doc_text)
        f.write("\n")


def write_nam_like(path, model, doc, db=0.0):
    """write_nam with doc's gain and date and its loudness moved by db (the trim the model now carries)."""
    md = doc["metadata"]
    d = md["date"]
    date = datetime.datetime(d["year"], d["month"], d["day"], d["hour"], d["minute"], d["second"])
    write_nam(path, model, md["gain"], md["loudness"] + db, date)


def repr_f32(v):
    s = np.format_float_positional(np.float32(v), unique=True, trim="-")
    if len(s) > 12:
        s = np.format_float_scientific(np.float32(v), unique=True, trim="-")
    return s


def read_nam(path):
    with open(path) as f:
        doc = json.load(f)
    m = WaveNet()
    m.import_weights(doc["weights"])
    return m, doc


def fixed_date(text):
    return datetime.datetime.strptime(text, "%Y-%m-%dT%H:%M:%S")
