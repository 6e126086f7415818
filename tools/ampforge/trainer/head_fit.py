"""Least-squares refit of a model's head (its 16-tap output filter over the summed layer outputs)
to a new target, the body kept: the closed-form best head for that body, a starting point for
training towards a capture whose voicing changed after the amplifier's last nonlinearity."""

import numpy as np
import torch
import torch.nn.functional as F

import wavenet


def head_input(model, x):
    """The summed layer outputs the head convolves, for valid convolutions over x (batch, samples)."""
    x = x.unsqueeze(1)
    cond = x
    h = F.conv1d(x, model.rechannel)
    head = None
    for i, (d, k) in enumerate(zip(wavenet.DILATIONS, wavenet.KERNELS)):
        z = F.conv1d(h, model.conv_w[i], model.conv_b[i], dilation=d)
        n = z.shape[-1]
        z = z + F.conv1d(cond[..., -n:], model.mixin[i])
        z = F.leaky_relu(z, wavenet.NEGATIVE_SLOPE)
        head = z if head is None else head[..., -n:] + z
        h = h[..., -n:] + F.conv1d(z, model.l1x1_w[i], model.l1x1_b[i])
    return head


def refit_head(model, di, target, pieces=6, length=48000, seed=0, ridge=1e-6):
    """di, target: 1-D float arrays of one capture (target aligned with di)."""
    rf = wavenet.RECEPTIVE_FIELD
    hk = wavenet.HEAD_KERNEL
    rng = np.random.default_rng(seed)
    rows, ys = [], []
    with torch.no_grad():
        for _ in range(pieces):
            s = int(rng.integers(0, len(di) - length - rf))
            x = torch.from_numpy(np.ascontiguousarray(di[s:s + length + rf - 1], dtype=np.float32))[None]
            z = head_input(model, x)[0].double().numpy()  # (channels, length + hk - 1)
            n = z.shape[1] - hk + 1
            feats = np.stack([z[c, t:t + n] for c in range(z.shape[0]) for t in range(hk)], axis=1)
            rows.append(np.concatenate([feats, np.ones((n, 1))], axis=1))
            ys.append(np.asarray(target[s + rf - 1:s + rf - 1 + n], dtype=np.float64))
    a = np.concatenate(rows)
    y = np.concatenate(ys) / float(model.head_scale)
    ata = a.T @ a
    sol = np.linalg.solve(ata + ridge * np.trace(ata) / len(ata) * np.eye(len(ata)), a.T @ y)
    with torch.no_grad():
        model.head_w.copy_(torch.from_numpy(sol[:-1].reshape(model.head_w.shape)).float())
        model.head_b.copy_(torch.tensor([sol[-1]], dtype=torch.float32))
