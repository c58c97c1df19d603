# SPDX-License-Identifier: GPL-3.0-or-later
"""The other side of the side-by-side figures (compare.py): the same template drawn the way the
common Python template services draw theirs, FastAPI + uvicorn + Pillow.

POST /render/{key} with JSON {"texts": [...], "format": "png"|"jpg"|"gif"} like `pelmora serve`:
`avatar` is the still 400 x 400 template (the picture turned 15 degrees, two captions, the first
outlined), `avatar-moving` the same with the picture spinning, 25 frames of GIF. The layout comes
from layout.json, which bench_templates writes beside the templates:
    PELMORA_BENCH_TEMPLATES=FOLDER python3 -m uvicorn fastapi_server:app --port 8740
"""

import io
import json
import os

from fastapi import FastAPI, HTTPException, Request
from fastapi.responses import Response
from PIL import Image, ImageDraw, ImageFont

FOLDER = os.environ.get("PELMORA_BENCH_TEMPLATES", ".")
with open(os.path.join(FOLDER, "layout.json"), encoding="utf-8") as f:
    LAYOUT = json.load(f)
PICTURE = Image.open(os.path.join(FOLDER, LAYOUT["picture"]["file"])).convert("RGBA")
FONT = ImageFont.truetype(LAYOUT["font"], LAYOUT["font_px"])
SIZE = LAYOUT["size"]
DEFAULTS = ["别催了", "在画了在画了"]
TYPES = {"png": "image/png", "jpg": "image/jpeg", "gif": "image/gif"}

app = FastAPI()


def frame(texts, angle):
    canvas = Image.new("RGBA", (SIZE, SIZE), (255, 255, 255, 255))
    turned = PICTURE.rotate(-angle, resample=Image.BICUBIC, expand=True)
    cx, cy = LAYOUT["picture"]["centre"]
    canvas.alpha_composite(turned, (cx - turned.width // 2, cy - turned.height // 2))
    draw = ImageDraw.Draw(canvas)
    for text, caption in zip(texts, LAYOUT["captions"]):
        width = draw.textlength(text, font=FONT)
        place = ((SIZE - width) / 2, caption["top"])
        if "outline" in caption:
            draw.text(place, text, font=FONT, fill=caption["colour"], stroke_width=caption["outline_px"],
                      stroke_fill=caption["outline"])
        else:
            draw.text(place, text, font=FONT, fill=caption["colour"])
    return canvas


@app.get("/health")
def health():
    return {"status": "ok"}


@app.post("/render/{key}")
async def render(key: str, request: Request):
    if key not in ("avatar", "avatar-moving"):
        raise HTTPException(status_code=404, detail="unknown_template")
    body = await request.json()
    texts = list(body.get("texts", []))
    if len(texts) > 2:
        raise HTTPException(status_code=400, detail="too_many_texts")
    texts += DEFAULTS[len(texts):]
    kind = body.get("format", "png")
    if kind not in TYPES:
        raise HTTPException(status_code=400, detail="unsupported_format")
    out = io.BytesIO()
    if key == "avatar-moving" and kind == "gif":
        count = LAYOUT["frames"]
        frames = [frame(texts, LAYOUT["picture"]["angle"] + 360 * n / count).convert("RGB")
                  .quantize(colors=255) for n in range(count)]
        frames[0].save(out, format="GIF", save_all=True, append_images=frames[1:], duration=LAYOUT["frame_ms"],
                       loop=0, disposal=1)
    else:
        still = frame(texts, LAYOUT["picture"]["angle"])
        if kind == "jpg":
            still.convert("RGB").save(out, format="JPEG", quality=75)
        elif kind == "gif":
            still.convert("RGB").quantize(colors=255).save(out, format="GIF")
        else:
            still.save(out, format="PNG")
    return Response(content=out.getvalue(), media_type=TYPES[kind])
