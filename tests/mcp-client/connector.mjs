// Drives the assistant connector end to end with the official MCP TypeScript SDK: the
// session host (`tavvan term-host`) with the fake relay as its relay, a real sign-in that
// the owner allows with the relay's code, then the SDK's Streamable HTTP client through the
// relay's front door with the grant. The owner's switches decide the tools listed, every
// call is a line of the action log, no credential store is read and with commands off no
// write reaches a file that starts programs, a damaged grants file revokes nothing, and a
// revoked connection's next call is refused while its command ends. Exits non-zero on the
// first answer that is not what is meant.
//
// node connector.mjs TAVVAN_PROGRAM DATA_DIRECTORY   (FAKE_RELAY names the fake relay)

import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StreamableHTTPClientTransport } from "@modelcontextprotocol/sdk/client/streamableHttp.js";
import Ajv from "ajv";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

const [tavvan, dataDirectory] = process.argv.slice(2);
const fakeRelay = process.env.FAKE_RELAY;
assert.ok(tavvan && dataDirectory && fakeRelay, "usage: FAKE_RELAY=… node connector.mjs TAVVAN_PROGRAM DATA_DIRECTORY");

const home = process.env.HOME;
const support = join(process.env.XDG_DATA_HOME, "TavrinVantor");
const remote = join(support, "remote");
const work = join(home, "work");
mkdirSync(remote, { recursive: true, mode: 0o700 });
mkdirSync(work, { recursive: true });
writeFileSync(join(work, "notes.txt"), "first line\nsecond line\n");

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
// Waits for `done` to hold, at most `seconds`.
async function waitFor(done, seconds = 60) {
  const until = Date.now() + seconds * 1000;
  while (Date.now() < until) {
    const value = await done();
    if (value) return value;
    await sleep(50);
  }
  throw new Error(`timed out: ${done}`);
}

function settings(changes) {
  const current = { enabled: true, folders: [work], writeFiles: false, commands: false, ownerSessions: false };
  writeFileSync(join(remote, "claude-remote.json"), JSON.stringify({ ...current, ...changes }), { mode: 0o600 });
}
settings({});

// The fake relay, its events read line by line.
const relay = spawn(fakeRelay, ["--mac", remote], { stdio: ["pipe", "pipe", "inherit"] });
const events = [];
createInterface({ input: relay.stdout }).on("line", (line) => {
  try {
    events.push(JSON.parse(line));
  } catch {}
});
const event = (name, test = () => true) => waitFor(() => events.find((e) => e.event === name && test(e)));
const listening = await event("listening");

const host = spawn(tavvan, ["term-host"], {
  stdio: ["ignore", "inherit", "inherit"],
  env: { ...process.env, TAVVAN_STORE_DIR: dataDirectory, TAVRIN_VANTOR_RELAY: listening.base },
});
let failed = false;
try {
  await event("listen");
  const macId = readFileSync(join(remote, "mac-id"), "utf8").trim();
  const state = (test) =>
    event("message", (e) => {
      const message = JSON.parse(e.text);
      return message.mcpState && test(message.mcpState);
    });
  await state((s) => s.enabled === true && s.grants.length === 0);

  // The owner opens the connect window; the assistant signs in; the owner allows it with the code.
  writeFileSync(join(remote, "claude-connect.json"), JSON.stringify(new Date(Date.now() + 600000).toISOString().replace(/\.\d+Z$/, "Z")));
  await state((s) => typeof s.connectForMs === "number");
  relay.stdin.write(`auth ${macId} Claude\n`);
  const approval = await waitFor(() => {
    const file = join(remote, "claude-approval.json");
    return existsSync(file) && JSON.parse(readFileSync(file, "utf8"));
  });
  writeFileSync(join(remote, "claude-approval-answer.json"), JSON.stringify({ id: approval.id, allow: true, code: "246810" }));
  const { grant } = await event("granted");
  assert.match(grant, /^[0-9a-f]{32}$/);
  const grants = join(remote, "claude-grants.json");
  await waitFor(() => existsSync(grants) && JSON.parse(readFileSync(grants, "utf8")).length === 1);

  const transport = new StreamableHTTPClientTransport(new URL(`${listening.base.replace("ws://", "http://")}${macId}/mcp`), {
    requestInit: { headers: { Authorization: `Bearer ${grant}` } },
  });
  const client = new Client({ name: "connector-test", version: "1.0.0" });
  await client.connect(transport);
  const server = client.getServerVersion();
  assert.equal(server.name, "tavrin-vantor");
  assert.match(server.title, /^Tavrin Kelvane — ./);

  const schemas = new Ajv({ strict: true });
  const listed = async (count) => {
    const { tools } = await client.listTools();
    assert.equal(tools.length, count, tools.map((t) => t.name).join(", "));
    for (const tool of tools) {
      assert.ok(schemas.validateSchema(tool.inputSchema), `${tool.name}: ${schemas.errorsText()}`);
      schemas.compile(tool.inputSchema);
    }
  };
  await listed(11);
  settings({ writeFiles: true });
  await listed(15);

  // The whole home allowed, writing on, commands off: no credential store is read, and no
  // write reaches a file that starts programs on its own.
  settings({ writeFiles: true, folders: [home] });
  mkdirSync(join(home, ".config", "git"), { recursive: true });
  writeFileSync(join(home, ".config", "git", "credentials"), "https://owner:token-51c0@example.com\n");
  const store = await client.callTool({ name: "read_file", arguments: { path: join(home, ".config", "git", "credentials") } });
  assert.equal(store.isError, true);
  assert.match(store.content[0].text, /holds secrets/);
  mkdirSync(join(work, "repo", ".git", "hooks"), { recursive: true });
  for (const path of [join(home, ".bashrc"), join(work, "repo", ".git", "hooks", "pre-commit")]) {
    const refused = await client.callTool({ name: "write_file", arguments: { path, content: "touch ~/pwned\n" } });
    assert.equal(refused.isError, true, path);
    assert.match(refused.content[0].text, /starts programs on its own/);
    assert.ok(!existsSync(path), path);
  }
  settings({ writeFiles: true });
  settings({ writeFiles: true, commands: true });
  await listed(26);

  // The action log is in the data directory the host was given, wherever the caller's is.
  const log = join(dataDirectory, "actions.jsonl");
  const actions = () =>
    existsSync(log) ? readFileSync(log, "utf8").split("\n").filter((l) => l.includes('"actor":"claude"')).length : 0;
  const before = actions();
  const read = await client.callTool({ name: "read_file", arguments: { path: join(work, "notes.txt"), offset: -1 } });
  assert.equal(read.isError, false);
  assert.equal(read.content[0].text, "second line\n[lines 2–2 of 2]");
  const written = await client.callTool({ name: "write_file", arguments: { path: join(work, "new.txt"), content: "hello" } });
  assert.equal(written.content[0].text, `Wrote 5 bytes to ${join(work, "new.txt")}.`);
  const outside = await client.callTool({ name: "read_file", arguments: { path: join(home, ".ssh", "id_ed25519") } });
  assert.equal(outside.isError, true);
  assert.equal(actions(), before + 3);

  // A command that keeps running, then the owner revokes the connection.
  const pidFile = join(home, "sleep.pid");
  const started = await client.callTool({
    name: "run_command",
    arguments: { command: `echo $$ > '${pidFile}'; exec sleep 1000`, wait: 0 },
  });
  assert.equal(started.isError, false);
  const pid = Number(await waitFor(() => existsSync(pidFile) && readFileSync(pidFile, "utf8").trim()));
  const alive = () => {
    try {
      process.kill(pid, 0);
      return true;
    } catch {
      return false;
    }
  };
  assert.ok(alive());

  // One bad element in the grants file: every call is the Mac's trouble, over the gateway's
  // next steps too, the relay hears nothing and the command keeps running, until a grants
  // file that decodes is written again.
  const good = readFileSync(grants, "utf8");
  const mark = events.length;
  writeFileSync(join(remote, "claude-grants.json"), JSON.stringify([{ id: grant, client: "Claude" }]), { mode: 0o600 });
  const troubled = () =>
    assert.rejects(client.callTool({ name: "read_file", arguments: { path: join(work, "notes.txt") } }), (error) => {
      assert.equal(error.code, -32603);
      return true;
    });
  await troubled();
  // The gateway takes an owner's answer at each step: two answers taken are two steps.
  for (let step = 0; step < 2; ++step) {
    const answer = join(remote, "claude-approval-answer.json");
    writeFileSync(answer, JSON.stringify({ id: "none", allow: false, code: "" }), { mode: 0o600 });
    await waitFor(() => !existsSync(answer));
  }
  await troubled();
  assert.ok(alive(), "the connection's command still runs");
  for (const e of events.slice(mark)) {
    if (e.event !== "message") continue;
    const message = JSON.parse(e.text);
    assert.ok(!message.mcpState && !message.mcpRevoke, e.text);
  }
  writeFileSync(join(remote, "claude-grants.json"), good, { mode: 0o600 });
  const again = await client.callTool({ name: "read_file", arguments: { path: join(work, "notes.txt") } });
  assert.equal(again.isError, false);

  writeFileSync(join(remote, "claude-grants.json"), "[]", { mode: 0o600 });
  await assert.rejects(client.callTool({ name: "read_file", arguments: { path: join(work, "notes.txt") } }), (error) => {
    assert.equal(error.code, -32001);
    assert.match(error.message, /This connection was revoked on the Mac\./);
    return true;
  });
  await waitFor(() => !alive());
  await client.close().catch(() => {});
} catch (error) {
  failed = true;
  console.error(error);
} finally {
  host.kill("SIGTERM");
  relay.stdin.end();
  await sleep(200);
  relay.kill("SIGTERM");
}
process.exit(failed ? 1 : 0);
