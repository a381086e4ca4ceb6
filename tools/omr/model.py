"""The reading model: a small convolutional encoder with a bidirectional LSTM over the columns,
and a two-layer LSTM decoder with dot-product attention, sized for training on a CPU.

The encoder turns a system picture of 192 rows into one feature vector per 8 columns (the
"memory") and the attention keys of those vectors; both go to every decoder step unchanged.
The decoder's first LSTM cell reads the token emitted before and what the attention found
the step before, and asks where to look; the second reads what was found there and chooses
the next token. The exported decoder runs the same cells one step at a time, with their
states and the attention's finding packed into the runner's two state tensors.

Two aids make training on a CPU converge sooner without changing the exported form:
- the attention knows where it looked the step before (the mean position of its weights) and
  adds a learned score for each move from there, so it learns early to go on along the system
  by small steps, or back by about a measure for the next voice. That position travels in
  spare room of the second state tensor.
- while training only, a CTC head reads the tokens straight off the memory vectors, in order;
  its loss teaches the encoder where each symbol sits long before the attention has learned
  to find it.
"""

import math

import torch
import torch.nn as nn
import torch.nn.functional as F

HEIGHT = 192
STRIDE = 8  # columns of picture per memory vector
MOVES = 40  # attention moves learned: from MOVES memory vectors back to MOVES ahead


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
    """Two LSTM cells with attention between them, fed each step with the token before and
    with what the attention found the step before ("input feeding"): knowing where it last
    looked is what lets the decoder move along the system instead of guessing its place from
    the tokens alone."""

    def __init__(self, vocabulary, width=256, hidden=256, embed=128, moves=True):
        super().__init__()
        self.hidden, self.width = hidden, width
        self.embed = nn.Embedding(vocabulary, embed)
        self.cell1 = nn.LSTMCell(embed + width, hidden)
        self.query = nn.Linear(hidden, width)
        self.cell2 = nn.LSTMCell(hidden + width, hidden)
        self.out = nn.Linear(hidden + width, vocabulary)
        self.scale = 1.0 / math.sqrt(width)
        # Zero at first: the attention starts as plain dot-product attention.
        self.moves = nn.Parameter(torch.zeros(2 * MOVES + 1)) if moves else None

    def start(self, batch):
        zeros = torch.zeros(batch, self.hidden)
        return zeros, zeros, zeros, zeros, torch.zeros(batch, self.width), torch.zeros(batch)

    def move_scores(self, where, length):
        """The learned score of moving from `where` [B] (the last mean position) to each of
        `length` memory vectors: [B, length]."""
        offset = torch.arange(length, dtype=torch.float32)[None, :] - where[:, None]
        index = torch.clamp(torch.round(offset), -MOVES, MOVES) + MOVES
        return self.moves[index.long()]

    @staticmethod
    def mean_position(weights):
        """Where attention weights [B, T] look on average, in memory vectors (no gradient: it
        only chooses which learned move scores apply)."""
        positions = torch.arange(weights.shape[-1], dtype=torch.float32)
        return (weights * positions).sum(-1).detach()

    def step(self, embedded, state, memory, keys, mask):
        """One step: the next scores' features [B, H + D] and the new state."""
        h1, c1, h2, c2, context, where = state
        h1, c1 = self.cell1(torch.cat([embedded, context], dim=-1), (h1, c1))
        scores = torch.bmm(keys, self.query(h1)[:, :, None])[:, :, 0] * self.scale  # [B, T]
        if self.moves is not None:
            scores = scores + self.move_scores(where, scores.shape[1])
        if mask is not None:
            scores = scores.masked_fill(~mask, -1e4)
        weights = torch.softmax(scores, dim=-1)
        context = torch.bmm(weights[:, None, :], memory)[:, 0, :]
        h2, c2 = self.cell2(torch.cat([h1, context], dim=-1), (h2, c2))
        return torch.cat([h2, context], dim=-1), (h1, c1, h2, c2, context, self.mean_position(weights))

    def forward(self, inputs, memory, keys, mask):
        """Teacher forcing: inputs [B, L] (the start token then the text); scores [B, L, V]."""
        embedded = self.embed(inputs)
        state = self.start(inputs.shape[0])
        features = []
        for t in range(inputs.shape[1]):
            feature, state = self.step(embedded[:, t], state, memory, keys, mask)
            features.append(feature)
        return self.out(torch.stack(features, dim=1))


class CtcHead(nn.Module):
    """Training only: FRAMES token guesses per memory vector (a dense system has more tokens
    than memory vectors), word 0 as CTC's blank (it never occurs inside a text)."""

    FRAMES = 4

    def __init__(self, vocabulary, width=256):
        super().__init__()
        self.linear = nn.Linear(width, self.FRAMES * vocabulary)

    def forward(self, memory):
        """memory [B, T, D] -> log-probabilities [T * FRAMES, B, V], as ctc_loss takes them."""
        b, t, _ = memory.shape
        scores = self.linear(memory).reshape(b, t * self.FRAMES, -1)
        return F.log_softmax(scores, dim=-1).transpose(0, 1)


# What a checkpoint saved without a "config" was made with.
OLD_CONFIG = {"moves": False}


class Reader(nn.Module):
    def __init__(self, vocabulary, moves=True):
        super().__init__()
        self.encoder = Encoder()
        self.decoder = Decoder(vocabulary, moves=moves)
        self.config = {"moves": moves}

    def encode(self, images, widths):
        lengths = torch.tensor([memory_length(int(w)) for w in widths])
        memory, keys = self.encoder(images, lengths)
        mask = torch.arange(memory.shape[1])[None, :] < lengths[:, None]
        return memory, keys, mask

    def forward(self, images, widths, inputs):
        memory, keys, mask = self.encode(images, widths)
        return self.decoder(inputs, memory, keys, mask)

    @torch.no_grad()
    def greedy(self, images, widths, max_steps=700, limits=None):
        """Greedy decoding of a batch, as the program's runner decodes one picture; a reading
        stops at its end word, after max_steps, or after its own limit in `limits`."""
        memory, keys, mask = self.encode(images, widths)
        d = self.decoder
        b = images.shape[0]
        token = torch.zeros(b, dtype=torch.long)
        state = d.start(b)
        out = [[] for _ in range(b)]
        done = torch.zeros(b, dtype=torch.bool)
        if limits is not None:
            max_steps = min(max_steps, max(limits))
        for _ in range(max_steps):
            feature, state = d.step(d.embed(token), state, memory, keys, mask)
            token = d.out(feature).argmax(-1)
            for i in range(b):
                if not done[i]:
                    if token[i] == 0:
                        done[i] = True
                    else:
                        out[i].append(int(token[i]))
                        if limits is not None and len(out[i]) >= limits[i]:
                            done[i] = True
            if bool(done.all()):
                break
        return out


def reader_for(state, vocabulary):
    """The model a checkpoint was saved from, with its weights."""
    config = state.get("config", OLD_CONFIG)  # a trainer's checkpoint also holds its own options
    model = Reader(vocabulary, moves=config["moves"])
    model.load_state_dict(state["model"])
    return model


class ExportEncoder(nn.Module):
    """The runner's encoder: [1, 192, W, 1] in, memory and keys out."""

    def __init__(self, reader):
        super().__init__()
        self.encoder = reader.encoder

    def forward(self, image):
        return self.encoder(image.permute(0, 3, 1, 2))


def lstm_step(x, h, c, cell):
    """An LSTM cell written out, so the exported graph holds plain products."""
    gates = x @ cell.weight_ih.t() + cell.bias_ih + h @ cell.weight_hh.t() + cell.bias_hh
    i, f, g, o = gates.chunk(4, dim=-1)
    c = torch.sigmoid(f) * c + torch.sigmoid(i) * torch.tanh(g)
    h = torch.sigmoid(o) * torch.tanh(c)
    return h, c


class ExportDecoder(nn.Module):
    """The runner's decoder step: (token int32 [1], state 1 [1, S], state 2 [1, S], memory,
    keys) in, (scores [1, V], state 1, state 2) out, S = 2H + D. State 1 holds both cells'
    outputs and the attention's last finding, state 2 both cells' memories, then the
    attention's last mean position, then zeros (the runner wants both states of one size).
    The runner starts both states at zero: no finding yet, position 0, the system's left."""

    def __init__(self, reader):
        super().__init__()
        self.d = reader.decoder

    def forward(self, token, state1, state2, memory, keys):
        d, n, w = self.d, self.d.hidden, self.d.width
        x = d.embed(token.long())  # [1, E]
        context = state1[:, 2 * n:]
        h1, c1 = lstm_step(torch.cat([x, context], dim=-1), state1[:, :n], state2[:, :n], d.cell1)
        scores = torch.matmul(d.query(h1)[:, None, :], keys.transpose(1, 2)) * d.scale  # [1, 1, T]
        spare = torch.zeros_like(context)
        if d.moves is not None:
            where = state2[:, 2 * n]
            scores = scores + d.move_scores(where, keys.shape[1])[:, None, :]
        weights = torch.softmax(scores, dim=-1)
        context = torch.matmul(weights, memory)[:, 0, :]
        if d.moves is not None:
            positions = torch.arange(keys.shape[1], dtype=torch.float32)
            where = (weights[:, 0, :] * positions).sum(-1, keepdim=True)  # [1, 1]
            spare = torch.cat([where, spare[:, 1:]], dim=-1)
        h2, c2 = lstm_step(torch.cat([h1, context], dim=-1), state1[:, n:2 * n], state2[:, n:2 * n], d.cell2)
        logits = d.out(torch.cat([h2, context], dim=-1))
        return (logits, torch.cat([h1, h2, context], dim=-1), torch.cat([c1, c2, spare], dim=-1))
