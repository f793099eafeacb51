-- Wireshark dissector for the KX-4860 module's UDP protocol: text datagrams
-- "[VERUD]" + hexadecimal bytes + a checksum, CR LF.
--
-- A request carries eight bytes: module address, command, sub-index, data
-- bytes 1 to 5. A reply echoes the request's first 13 characters (the tag,
-- address, command and sub-index), then the module's status register, four
-- values (sixteen for command 202) and the checksum. The checksum is the
-- two's complement, modulo 256, of the sum of the characters after the tag
-- up to it, as two upper-case hexadecimal digits.
--
-- Registered on UDP port 5000, and as a heuristic on any UDP port for
-- datagrams that start with the tag; anything else is left to others.
-- Load it from Wireshark's plugin folder, or: tshark -X lua_script:kx4860.lua

local proto = Proto("kx4860", "KX-4860 module protocol")

local commands = {
    [101] = "Restart",
    [102] = "Read register",
    [103] = "Write register",
    [200] = "Identify",
    [202] = "Read sixteen values",
}

local registers = {
    [0] = "IP address, 1st number",
    [1] = "IP address, 2nd number",
    [2] = "IP address, 3rd number",
    [3] = "IP address, 4th number",
    [4] = "Subnet mask, 1st number",
    [5] = "Subnet mask, 2nd number",
    [6] = "Subnet mask, 3rd number",
    [7] = "Subnet mask, 4th number",
    [8] = "Gateway, 1st number",
    [9] = "Gateway, 2nd number",
    [10] = "Gateway, 3rd number",
    [11] = "Gateway, 4th number",
    [32] = "UDP port, low byte",
    [33] = "UDP port, high byte",
    [48] = "UDP time-out (s)",
    [62] = "Baud-rate index",
    [63] = "Module address",
}

local kTag = "[VERUD]"
local kPort = 5000

local f = {
    kind = ProtoField.string("kx4860.kind", "Kind"),
    address = ProtoField.uint8("kx4860.address", "Module address", base.DEC),
    command = ProtoField.uint8("kx4860.command", "Command", base.DEC, commands),
    subindex = ProtoField.uint8("kx4860.subindex", "Sub-index", base.DEC),
    data = ProtoField.uint8("kx4860.data", "Data byte", base.DEC),
    register = ProtoField.uint8("kx4860.register", "Register", base.DEC, registers),
    value = ProtoField.uint8("kx4860.value", "Value", base.DEC),
    status = ProtoField.uint8("kx4860.status", "Status register", base.HEX),
    reply_value = ProtoField.uint8("kx4860.reply_value", "Reply value", base.DEC),
    characters = ProtoField.string("kx4860.characters", "As characters"),
    checksum = ProtoField.uint8("kx4860.checksum", "Checksum", base.HEX),
    checksum_good = ProtoField.bool("kx4860.checksum.good", "Checksum good"),
    reply_in = ProtoField.framenum("kx4860.reply_in", "Reply in", base.NONE, frametype.RESPONSE),
    request_in = ProtoField.framenum("kx4860.request_in", "Request in", base.NONE, frametype.REQUEST),
    time = ProtoField.relative_time("kx4860.time", "Response time"),
}
proto.fields = f

local e = {
    bad_checksum = ProtoExpert.new("kx4860.checksum.bad", "Wrong checksum", expert.group.CHECKSUM,
        expert.severity.ERROR),
    bad_hex = ProtoExpert.new("kx4860.hex.bad", "Not a hexadecimal byte", expert.group.MALFORMED,
        expert.severity.ERROR),
    status = ProtoExpert.new("kx4860.status.not_zero", "The module's status register is not 0",
        expert.group.RESPONSE_CODE, expert.severity.NOTE),
    short = ProtoExpert.new("kx4860.short", "Datagram too short", expert.group.MALFORMED, expert.severity.ERROR),
}
proto.experts = e

-- What each datagram is, found on the first pass: its kind and the frame
-- of the other half of its exchange.
local roles = {}
-- Requests without a reply yet, by conversation and echo.
local waiting = {}

function proto.init()
    roles = {}
    waiting = {}
end

local function hexbyte(text, at)
    return tonumber(text:sub(at, at + 1), 16)
end

local function looksLike(tvb)
    if tvb:len() < 25 then
        return false
    end
    return tvb(0, 7):string() == kTag and tvb(7, 18):string():match("^%x+$") ~= nil
end

local function key(source, sourcePort, destination, destinationPort, echo)
    return tostring(source) .. ":" .. sourcePort .. ">" .. tostring(destination) .. ":" .. destinationPort .. "/" .. echo
end

-- Request or reply: by the module's port when it is 5000, else the one
-- whose echo answers a request that went the other way is the reply.
local function role(tvb, pinfo, echo)
    local known = roles[pinfo.number]
    if known then
        return known
    end
    local back = key(pinfo.dst, pinfo.dst_port, pinfo.src, pinfo.src_port, echo)
    local found
    if pinfo.src_port == kPort and pinfo.dst_port ~= kPort then
        found = {kind = "reply"}
    elseif pinfo.dst_port == kPort and pinfo.src_port ~= kPort then
        found = {kind = "request"}
    elseif waiting[back] then
        found = {kind = "reply"}
    else
        found = {kind = "request"}
    end
    if found.kind == "reply" and waiting[back] then
        local request = waiting[back]
        found.other = request.number
        found.time = pinfo.abs_ts - request.time
        roles[request.number].other = pinfo.number
        waiting[back] = nil
    elseif found.kind == "request" then
        waiting[key(pinfo.src, pinfo.src_port, pinfo.dst, pinfo.dst_port, echo)] =
            {number = pinfo.number, time = pinfo.abs_ts}
    end
    roles[pinfo.number] = found
    return found
end

function proto.dissector(tvb, pinfo, tree)
    if not looksLike(tvb) then
        return 0
    end
    local text = tvb():string()
    local echo = text:sub(1, 13)
    local r = role(tvb, pinfo, echo)
    pinfo.cols.protocol = "KX-4860"
    local subtree = tree:add(proto, tvb(), "KX-4860 " .. r.kind)
    subtree:add(f.kind, tvb(0, 7), r.kind)

    local function byteField(field, at, label)
        local value = hexbyte(text, at + 1)
        local item = subtree:add(field, tvb(at, 2), value or 0)
        if label then
            item:append_text(label)
        end
        if not value then
            item:add_proto_expert_info(e.bad_hex)
        end
        return value or 0
    end

    local address = byteField(f.address, 7)
    local command = byteField(f.command, 9)
    local subindex = byteField(f.subindex, 11)
    local name = commands[command] or ("command " .. command)
    local covered -- characters under the checksum, after the tag
    local info
    if r.kind == "request" then
        covered = 16
        local bytes = {}
        for i = 1, 5 do
            bytes[i] = byteField(f.data, 11 + 2 * i, " (data byte " .. i .. ")")
        end
        info = string.format("Request to %d: %s", address, name)
        if command == 102 or command == 103 then
            subtree:add(f.register, tvb(15, 2), bytes[2])
            info = info .. string.format(", register %d (%s)", bytes[2], registers[bytes[2]] or "unknown")
            if command == 103 then
                subtree:add(f.value, tvb(19, 2), bytes[4])
                info = info .. string.format(" := %d", bytes[4])
            end
        elseif command ~= 200 then
            info = info .. string.format(", sub-index %d", subindex)
        end
    else
        local count = command == 202 and 16 or 4
        covered = 8 + 2 * count
        if tvb:len() < 7 + covered + 2 then
            subtree:add_proto_expert_info(e.short)
            return tvb:len()
        end
        local status = byteField(f.status, 13)
        if status ~= 0 then
            subtree:add_proto_expert_info(e.status, string.format("The module's status register is 0x%02X", status))
        end
        local values = {}
        local characters = ""
        for i = 1, count do
            values[i] = byteField(f.reply_value, 13 + 2 * i, " (value " .. i .. ")")
            if values[i] >= 32 and values[i] < 127 then
                characters = characters .. string.char(values[i])
            else
                characters = characters .. "."
            end
        end
        info = string.format("Reply from %d: %s, status 0x%02X", address, name, status)
        if command == 200 then
            subtree:add(f.characters, tvb(15, 8), characters)
            info = info .. string.format(' "%s"', characters)
        elseif command == 102 or command == 103 then
            info = info .. string.format(", value %d", values[3])
        end
    end

    -- The checksum over the characters after the tag.
    local sum = 0
    for i = 8, 7 + covered do
        sum = sum + text:byte(i)
    end
    local expected = (256 - sum % 256) % 256
    local at = 7 + covered
    local given = hexbyte(text, at + 1)
    local item = subtree:add(f.checksum, tvb(at, 2), given or 0)
    local good = given == expected and text:sub(at + 1, at + 2) == string.format("%02X", expected)
    subtree:add(f.checksum_good, tvb(at, 2), good)
    if not good then
        item:add_proto_expert_info(e.bad_checksum, string.format("Wrong checksum: 0x%02X expected", expected))
        info = info .. " [wrong checksum]"
    end

    if r.other then
        if r.kind == "request" then
            subtree:add(f.reply_in, r.other):set_generated()
        else
            subtree:add(f.request_in, r.other):set_generated()
            local seconds = math.floor(r.time)
            subtree:add(f.time, NSTime.new(seconds, math.floor((r.time - seconds) * 1e9 + 0.5))):set_generated()
        end
    end
    pinfo.cols.info = info
    return tvb:len()
end

local function heuristic(tvb, pinfo, tree)
    if not looksLike(tvb) then
        return false
    end
    proto.dissector(tvb, pinfo, tree)
    return true
end

DissectorTable.get("udp.port"):add(kPort, proto)
proto:register_heuristic("udp", heuristic)
