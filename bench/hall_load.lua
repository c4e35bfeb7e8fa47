-- wrk's script for bench/hall_load.py. With ZENDRAK_BENCH_REPLAYS set (a Lua file that returns
-- the recorded games, each split around its name: {head = "...", tail = "..."}), each request
-- POSTs a replay not sent before: the games in turn, each with a name of its own (a run's id is
-- the hash of the replay's keys, and the name typed is among them). Without it, wrk's GET of
-- the URL. At the end, one line of JSON with the counts and the latencies in microseconds.

local replays = os.getenv("ZENDRAK_BENCH_REPLAYS")

if replays then
  local games = dofile(replays)
  local threads = 0
  local sent = 0
  thread_letter = 0

  function setup(thread)
    threads = threads + 1
    thread:set("thread_letter", 64 + threads) -- A, B, ...: wrk runs at most a few threads
  end

  function request()
    sent = sent + 1
    local game = games[sent % #games + 1]
    -- The name: this thread's letter, then the count in six letters (26^6 requests a thread).
    local keys, n = { thread_letter }, sent
    for _ = 1, 6 do
      keys[#keys + 1] = 65 + n % 26
      n = math.floor(n / 26)
    end
    local body = game.head .. " " .. table.concat(keys, " ") .. " 13" .. game.tail
    return wrk.format("POST", "/api/runs", { ["Content-Type"] = "text/plain" }, body)
  end
end

function done(summary, latency, requests)
  local e = summary.errors
  io.write(string.format(
    '{"requests": %d, "duration_us": %d, "bad_status": %d, "connect": %d, "read": %d, ' ..
    '"write": %d, "timeout": %d, "p50_us": %d, "p99_us": %d, "max_us": %d}\n',
    summary.requests, summary.duration, e.status, e.connect, e.read, e.write, e.timeout,
    latency:percentile(50), latency:percentile(99), latency.max))
end
