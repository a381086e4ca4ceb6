"""The reading model: a small convolutional encoder with a bidirectional LSTM over the columns,
and a two-layer LSTM decoder with dot-product attention, sized for training on a CPU.

The encoder turns a system picture of 192 rows into one feature vector per 8 columns (the
"memory") and the attention keys of those vectors; both go to every decoder step unchanged.
The decoder's first LSTM reads the tokens emitted so far and asks where to look; the second
reads what was found there and chooses the next token. For training, both LSTMs run over the
whole known token sequence at once (no step loop in Python), which is what makes CPU training
bearable; the exported decoder runs the same layers one step at a time, with the two layers'
states packed into the runner's two state tensors.
"""

import math

import torch
import torch.nn as nn
import torch.nn.functional as F

HEIGHT = 192
STRIDE = 8  # columns of picture per memory vector


def conv(cin, cout, stride=1):
    return nn.Sequential(nn.Conv2d(cin, cout, 3, stride=stride, padding=1, bias=False),
                         nn.BatchNorm2d(cout), nn.ReLU(inplace=True))


class Encoder(nn.Module):
    def __init__(self, width=256):
        super().__init__()
        self.cnn = nn.Sequential(
            conv(1, 16, 2),          # 96 rows, 1/2 columns
            conv(16, 32, 2),         # 48, 1/4
            conv(32, 64, (2, 1)),    # 24: few channels at full size cost most on a CPU
            conv(64, 64, (1, 2)),    # 1/8 columns
            conv(64, 128),
            conv(128, 128, (2, 1)),  # 12
            conv(128, 128),
            conv(128, 128, (2, 1)),  # 6
        )
        self.project = nn.Linear(128 * 6, width)
        self.rnn = nn.LSTM(width, width // 2, batch_first=True, bidirectional=True)
        self.keys = nn.Linear(width, width)

    def forward(self, images, lengths=None):
        """images [B, 1, 192, W], 0 black to 1 white; lengths: memory lengths per picture."""
        x = self.cnn(1.0 - images)  # ink as signal, paper as zero
        b, c, h, t = x.shape
        x = x.permute(0, 3, 1, 2).reshape(b, t, c * h)
        x = F.relu(self.project(x))
        if lengths is not None:
            packed = nn.utils.rnn.pack_padded_sequence(x, lengths.cpu(), batch_first=True, enforce_sorted=False)
            memory, _ = self.rnn(packed)
            memory, _ = nn.utils.rnn.pad_packed_sequence(memory, batch_first=True, total_length=t)
        else:
            memory, _ = self.rnn(x)
        return memory, self.keys(memory)


def memory_length(width):
    """Memory vectors of a picture `width` columns wide (three stride-2 convolutions)."""
    for _ in range(3):
        width = (width - 1) // 2 + 1
    return width


class Decoder(nn.Module):
    def __init__(self, vocabulary, width=256, hidden=256, embed=128):
        super().__init__()
        self.hidden = hidden
        self.embed = nn.Embedding(vocabulary, embed)
        self.rnn1 = nn.LSTM(embed, hidden, batch_first=True)
        self.query = nn.Linear(hidden, width)
        self.rnn2 = nn.LSTM(hidden + width, hidden, batch_first=True)
        self.out = nn.Linear(hidden + width, vocabulary)
        self.scale = 1.0 / math.sqrt(width)

    def attend(self, h1, memory, keys, mask=None):
        scores = torch.bmm(self.query(h1), keys.transpose(1, 2)) * self.scale  # [B, L, T]
        if mask is not None:
            scores = scores.masked_fill(~mask[:, None, :], -1e4)
        return torch.bmm(torch.softmax(scores, dim=-1), memory)

    def forward(self, inputs, memory, keys, mask):
        """Teacher forcing: inputs [B, L] (the start token then the text); scores [B, L, V]."""
        h1, _ = self.rnn1(self.embed(inputs))
        context = self.attend(h1, memory, keys, mask)
        h2, _ = self.rnn2(torch.cat([h1, context], dim=-1))
        return self.out(torch.cat([h2, context], dim=-1))


class Reader(nn.Module):
    def __init__(self, vocabulary):
        super().__init__()
        self.encoder = Encoder()
        self.decoder = Decoder(vocabulary)

    def forward(self, images, widths, inputs):
        lengths = torch.tensor([memory_length(int(w)) for w in widths])
        memory, keys = self.encoder(images, lengths)
        mask = torch.arange(memory.shape[1])[None, :] < lengths[:, None]
        return self.decoder(inputs, memory, keys, mask)

    @torch.no_grad()
    def greedy(self, images, widths, max_steps=700):
        """Greedy decoding of a batch, as the program's runner decodes one picture."""
        lengths = torch.tensor([memory_length(int(w)) for w in widths])
        memory, keys = self.encoder(images, lengths)
        mask = torch.arange(memory.shape[1])[None, :] < lengths[:, None]
        b = images.shape[0]
        d = self.decoder
        token = torch.zeros(b, 1, dtype=torch.long)
        s1 = s2 = None
        out = [[] for _ in range(b)]
        done = torch.zeros(b, dtype=torch.bool)
        for _ in range(max_steps):
            h1, s1 = d.rnn1(d.embed(token), s1)
            context = d.attend(h1, memory, keys, mask)
            h2, s2 = d.rnn2(torch.cat([h1, context], dim=-1), s2)
            token = d.out(torch.cat([h2, context], dim=-1)).argmax(-1)
            for i in range(b):
                if not done[i]:
                    if token[i, 0] == 0:
                        done[i] = True
                    else:
                        out[i].append(int(token[i, 0]))
            if bool(done.all()):
                break
        return out


class ExportEncoder(nn.Module):
    """The runner's encoder: [1, 192, W, 1] in, memory and keys out."""

    def __init__(self, reader):
        super().__init__()
        self.encoder = reader.encoder

    def forward(self, image):
        return self.encoder(image.permute(0, 3, 1, 2))


def lstm_step(x, h, c, rnn):
    gates = x @ rnn.weight_ih_l0.t() + rnn.bias_ih_l0 + h @ rnn.weight_hh_l0.t() + rnn.bias_hh_l0
    i, f, g, o = gates.chunk(4, dim=-1)
    c = torch.sigmoid(f) * c + torch.sigmoid(i) * torch.tanh(g)
    h = torch.sigmoid(o) * torch.tanh(c)
    return h, c


class ExportDecoder(nn.Module):
    """The runner's decoder step: (token int32 [1], state 1 [1, 2H], state 2 [1, 2H], memory,
    keys) in, (scores [1, V], state 1, state 2) out. State 1 holds both layers' outputs, state 2
    both layers' cells."""

    def __init__(self, reader):
        super().__init__()
        self.d = reader.decoder

    def forward(self, token, state1, state2, memory, keys):
        d, n = self.d, self.d.hidden
        x = d.embed(token.long())  # [1, E]
        h1, c1 = lstm_step(x, state1[:, :n], state2[:, :n], d.rnn1)
        scores = torch.matmul(d.query(h1)[:, None, :], keys.transpose(1, 2)) * d.scale  # [1, 1, T]
        context = torch.matmul(torch.softmax(scores, dim=-1), memory)[:, 0, :]
        h2, c2 = lstm_step(torch.cat([h1, context], dim=-1), state1[:, n:], state2[:, n:], d.rnn2)
        logits = d.out(torch.cat([h2, context], dim=-1))
        return logits, torch.cat([h1, h2], dim=-1), torch.cat([c1, c2], dim=-1)
