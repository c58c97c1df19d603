-- wrk script: POST /render/KEY with two words and a format (FORMAT in the environment, png by default).
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/json"
wrk.body = '{"texts":["别催了","在画了在画了"],"format":"' .. (os.getenv("FORMAT") or "png") .. '"}'
