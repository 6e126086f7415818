#pragma once

// Split complex values, one register of lanes for the real parts and one for the imaginary parts,
// over a register type's primitives. Ops gives Reg, width and load, store, add, sub and mul (and
// reverse, the lanes in reverse order, for forwardSplitGroup); each file that includes this gives its
// own Ops (inside an unnamed namespace), so each instruction set gets its own copy.
namespace split_complex
{
template <typename Ops>
struct Lanes
{
    typename Ops::Reg r, i;

    static Lanes load (const float* re, const float* im) noexcept { return { Ops::load (re), Ops::load (im) }; }
};

template <typename Ops>
inline void store (float* re, float* im, Lanes<Ops> v) noexcept
{
    Ops::store (re, v.r);
    Ops::store (im, v.i);
}
template <typename Ops> inline Lanes<Ops> add (Lanes<Ops> a, Lanes<Ops> b) noexcept { return { Ops::add (a.r, b.r), Ops::add (a.i, b.i) }; }
template <typename Ops> inline Lanes<Ops> sub (Lanes<Ops> a, Lanes<Ops> b) noexcept { return { Ops::sub (a.r, b.r), Ops::sub (a.i, b.i) }; }
template <typename Ops>
inline Lanes<Ops> mul (Lanes<Ops> a, Lanes<Ops> w) noexcept
{
    return { Ops::sub (Ops::mul (a.r, w.r), Ops::mul (a.i, w.i)), Ops::add (Ops::mul (a.r, w.i), Ops::mul (a.i, w.r)) };
}
template <typename Ops>
inline Lanes<Ops> mulConj (Lanes<Ops> a, Lanes<Ops> w) noexcept
{
    return { Ops::add (Ops::mul (a.r, w.r), Ops::mul (a.i, w.i)), Ops::sub (Ops::mul (a.i, w.r), Ops::mul (a.r, w.i)) };
}

// Two radix-2 stages of the forward transform (half-sizes h then h / 2), Ops::width values at a time.
template <typename Ops>
inline void forwardPair (float* re, float* im, const float* tr, const float* ti, int m, int h) noexcept
{
    using V = Lanes<Ops>;
    const int q = h / 2;
    for (int b = 0; b < m; b += 2 * h)
        for (int j = 0; j < q; j += Ops::width)
        {
            float* r0 = re + b + j;
            float* i0 = im + b + j;
            const auto x0 = V::load (r0, i0), x1 = V::load (r0 + q, i0 + q), x2 = V::load (r0 + 2 * q, i0 + 2 * q), x3 = V::load (r0 + 3 * q, i0 + 3 * q);
            const auto wa = V::load (tr + h + j, ti + h + j), wb = V::load (tr + h + j + q, ti + h + j + q), wc = V::load (tr + q + j, ti + q + j);
            const auto y0 = add (x0, x2), y2 = mul (sub (x0, x2), wa);
            const auto y1 = add (x1, x3), y3 = mul (sub (x1, x3), wb);
            store (r0, i0, add (y0, y1));
            store (r0 + q, i0 + q, mul (sub (y0, y1), wc));
            store (r0 + 2 * q, i0 + 2 * q, add (y2, y3));
            store (r0 + 3 * q, i0 + 3 * q, mul (sub (y2, y3), wc));
        }
}

// The forward real transform's split of the half-size complex spectrum z into the real one: the
// Ops::width bins from p and their partners ending at q + width - 1 (held in reverse order), split
// twiddles wr, wi.
template <typename Ops>
inline void forwardSplitGroup (const float* zr, const float* zi, const float* wr, const float* wi, float* re, float* im, int p, int q) noexcept
{
    using Reg = typename Ops::Reg;
    const Reg pr = Ops::load (zr + p), pi = Ops::load (zi + p);
    const Reg qr = Ops::reverse (Ops::load (zr + q)), qi = Ops::reverse (Ops::load (zi + q));
    const Reg cr = Ops::load (wr + p), ci = Ops::load (wi + p);
    const Reg fer = Ops::add (pr, qr), fei = Ops::sub (pi, qi);
    const Reg for_ = Ops::add (pi, qi), foi = Ops::sub (qr, pr);
    const Reg tr = Ops::sub (Ops::mul (cr, for_), Ops::mul (ci, foi));
    const Reg ti = Ops::add (Ops::mul (cr, foi), Ops::mul (ci, for_));
    Ops::store (re + p, Ops::add (fer, tr));
    Ops::store (im + p, Ops::add (fei, ti));
    Ops::store (re + q, Ops::reverse (Ops::sub (fer, tr)));
    Ops::store (im + q, Ops::reverse (Ops::sub (ti, fei)));
}
} // namespace split_complex
